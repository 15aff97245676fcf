#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// Where plain-text receipts go on paper: the printer queues of the machine and the saved choice.
class ReceiptOutputGateway
{
public:
    virtual ~ReceiptOutputGateway() = default;

    // The print queues, in the spooler's order.
    virtual QCoro::Task<QStringList> listPrinters() = 0;
    // The saved printer choice: a queue name or the PDF choice; none until first saved.
    virtual std::optional<QString> loadSelection() const = 0;
    // A choice that does not reach the disk raises StateError.
    virtual void saveSelection(const QString &value) = 0;
    // Completes when the printer's queue accepted the job; `paperWidthMm` is 58 or 80.
    virtual QCoro::Task<>
    printReceipt(QString printerName, QString text, int paperWidthMm = 80) = 0;
};

} // namespace pellacorda
