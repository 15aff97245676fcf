/*
 * Carries one kitchen ticket from its stored sale to the printer and back into the ticket's
 * history. `send` keeps a sale id in `m_sending` while its attempt runs, and `sendClaimed` does
 * the work in a fixed order: check the sale, claim the ticket, print, then record the ending under
 * the claimed attempt's number. Standard exceptions from the stores or the printer become results
 * whose text tells the user whether another copy may be asked for.
 */
#include "features/pdv/application/production_order_service.h"

#include "features/pdv/domain/production_order_printer.h"
#include "features/pdv/domain/production_order_repository.h"
#include "features/pdv/domain/sale_repository.h"

namespace pellacorda {
namespace {

ProductionPrintResult failed(const QString &message)
{
    return {QStringLiteral("failed"), message, std::nullopt};
}

ProductionPrintResult uncertain(const QString &message)
{
    return {QStringLiteral("uncertain"), message, std::nullopt};
}

} // namespace

ProductionOrderService::ProductionOrderService(ProductionOrderPrinter &printer,
                                               ProductionOrderRepository &orders,
                                               SaleRepository &sales)
    : m_printer(printer), m_orders(orders), m_sales(sales)
{
}

std::optional<ProductionOrder> ProductionOrderService::getBySaleId(const QString &saleId)
{
    return m_orders.getBySaleId(saleId);
}

QList<ProductionOrder> ProductionOrderService::getBySaleIds(const QStringList &saleIds)
{
    return m_orders.getBySaleIds(saleIds);
}

QCoro::Task<std::optional<ProductionPrintResult>> ProductionOrderService::send(QString saleId,
                                                                               bool reprint)
{
    if (m_sending.contains(saleId))
        co_return failed(QStringLiteral("Uma impressão desta comanda já está em andamento."));
    m_sending.insert(saleId);
    std::optional<ProductionPrintResult> result;
    // The id has to leave `m_sending` on every way out; otherwise each later send of this sale
    // would be refused for as long as the service lives.
    try {
        result = co_await sendClaimed(saleId, reprint);
    } catch (...) {
        m_sending.remove(saleId);
        throw;
    }
    m_sending.remove(saleId);
    co_return result;
}

QCoro::Task<std::optional<ProductionPrintResult>>
ProductionOrderService::sendClaimed(QString saleId, bool reprint)
{
    std::optional<ProductionOrder> claimed;
    try {
        const std::optional<Sale> sale = m_sales.getSaleById(saleId);
        if (!sale || sale->saleStatus() != 2)
            co_return failed(QStringLiteral(
                "A comanda só pode ser emitida para uma venda concluída e não cancelada."));
        // Asked before claiming, so that a sale without a ticket gives none even for a reprint,
        // while a refused reprint claim gives a failed result.
        if (!m_orders.getBySaleId(saleId))
            co_return std::nullopt;
        claimed = m_orders.claim(saleId, reprint);
    } catch (const std::exception &) {
        co_return failed(QStringLiteral("Venda salva. Não foi possível preparar a comanda. "
                                        "Consulte o histórico de vendas para tentar novamente."));
    }
    if (!claimed) {
        if (!reprint)
            co_return std::nullopt;
        co_return failed(
            QStringLiteral("A comanda está em envio. Aguarde antes de solicitar outra via."));
    }

    ProductionPrintResult result;
    try {
        result = co_await m_printer.print(*claimed, reprint);
    } catch (const std::exception &) {
        // The exception may come after the job reached the printer, so the result is uncertain and
        // not failed: a blind retry could put the same order in the kitchen twice.
        result = uncertain(QStringLiteral(
            "Venda salva. Não foi possível confirmar o envio da comanda. Confira a impressora "
            "antes de pedir uma segunda via no histórico."));
    }

    try {
        // Only a submitted ticket is recorded without an error text; any other status stores its
        // message as the error.
        const bool submitted = result.status == QStringLiteral("submitted");
        m_orders.finish(saleId, claimed->attemptCount(),
                        submitted ? std::nullopt : std::optional(result.message), result.pdfPath,
                        result.status);
    } catch (const std::exception &) {
        co_return uncertain(QStringLiteral(
            "Venda salva. A comanda foi processada, mas não foi possível atualizar seu "
            "histórico. Confira a impressora antes de reimprimir."));
    }
    co_return result;
}

} // namespace pellacorda
