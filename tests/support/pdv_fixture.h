#pragma once

// The point of sale as the program builds it, over the real sale, cash and issuer stores on a
// database file of its own, with the kitchen ticket through the real ticket service, a kitchen
// printer and a receipt printer that the test steers, and a clock the test sets.
#include "core/domain/errors.h"
#include "core/storage/background_reader.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/application/production_order_service.h"
#include "features/pdv/domain/receipt_printer.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "support/fake_production_order_printer.h"
#include "support/product_fixture.h"
#include "support/sale_store_fixture.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <vector>

namespace pellacorda::fixtures {

// Prints nothing: fails, or "saves" a PDF at a set path, as the test says, and keeps the sales.
class FakeReceiptPrinter : public ReceiptPrinter, public ReceiptOutputInfo
{
public:
    QCoro::Task<> printSale(Sale sale) override
    {
        if (takes.count() > 0)
            co_await QCoro::sleepFor(takes);
        printed.push_back(sale);
        m_lastPdfPath.reset();
        m_lastPdfOpenFailed = false;
        if (fails)
            throw StateError(QStringLiteral("Número do cupom não encontrado."));
        m_lastPdfPath = pdfPath;
        m_lastPdfOpenFailed = pdfPath && pdfOpenFails;
        co_return;
    }
    std::optional<QString> lastPdfPath() const override { return m_lastPdfPath; }
    bool lastPdfOpenFailed() const override { return m_lastPdfOpenFailed; }

    bool fails = false;
    std::optional<QString> pdfPath; // none: the receipt went to the printer
    bool pdfOpenFails = false;
    std::chrono::milliseconds takes{0}; // a slow printer keeps the sale waiting this long
    std::vector<Sale> printed;

private:
    std::optional<QString> m_lastPdfPath;
    bool m_lastPdfOpenFailed = false;
};

// A product of the catalog as the cart receives it, stored with its stock so a sale can take it.
inline Product cartProduct(const QString &id, double price)
{
    ProductFields fields = sampleProductFields();
    fields.id = id;
    fields.name = QStringLiteral("Produto ") + id;
    fields.price = price;
    return Product(fields);
}

class PdvFixture : public SaleStoreFixture
{
public:
    PdvFixture() { addIssuer("b-1", "Boa Vista Ltda", "Lanchonete Boa Vista", 1); }

    // The product as the cart gets it, stored in the catalog with 50 units.
    Product stock(const QString &id, double price, bool printsTicket = false)
    {
        addProduct(id, QStringLiteral("UN"), 50, printsTicket);
        return cartProduct(id, price);
    }

    void openCash() { cash.openSession(cashSession()); }
    static CashSession cashSession()
    {
        return CashSession({.id = QStringLiteral("cx-1"),
                            .operatorId = QStringLiteral("adm-1"),
                            .operatorName = QStringLiteral("Ana"),
                            .openedAt = localTime(2026, 3, 5, 8, 0),
                            .initialAmount = 100,
                            .status = CashSessionStatus::open});
    }

    BackgroundReader reads{service()};
    SqliteCashRegisterRepository cash{service(), reads};
    SqliteSalesHistoryReader salesHistory{service(), reads};
    SqliteIssuerRepository issuers{service()};
    SqliteProductionOrderRepository orders{service(), [this] { return now; }};
    FakeProductionOrderPrinter kitchen;
    ProductionOrderService tickets{kitchen, orders, sales};
    FakeReceiptPrinter receipts;
    PdvProvider pdv{{operatorSession.session, issuers, tickets, receipts, receipts, sales},
                    [this] { return now; }};
};

} // namespace pellacorda::fixtures
