#pragma once

#include "features/pdv/domain/production_order.h"
#include "features/pdv/domain/receipt_output_choice.h"
#include "features/pdv/domain/sale.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

class AdministratorConsentPrompt;
class SalesHistoryProvider;

// What the sales history's screen and its dialogs work with, all living as long as they do.
struct SalesHistoryContext
{
    SalesHistoryProvider &history;
    AdministratorConsentPrompt &consent;
    OutputChooser chooseOutput;
};

// Whether the ticket's "Reimprimir Comanda" actions are disabled: for a cancelled sale, while
// its second copy is on its way, and while an attempt that started less than 300 seconds ago (or
// at an unknown time) may still be printing.
bool productionReprintBlocked(const SalesHistoryProvider &history,
                              const Sale &sale,
                              const ProductionOrder &ticket);

// The receipt reprint as the operator asks for it: paper width and output, then the outcome in
// a notice over `context` while it is still shown.
QCoro::Task<> reprintSale(QWidget *context, SalesHistoryContext history, QString saleId);

// The ticket's second copy after the operator confirmed "SEGUNDA VIA", with the outcome in a
// notice for 15 seconds. One confirmation per sale at a time.
QCoro::Task<> reprintProductionOrder(QWidget *context, SalesHistoryProvider &history, Sale sale);

} // namespace pellacorda
