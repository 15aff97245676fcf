// The sync panel's text exchange: all stored sales exported as CSV and as JSON (1 000 and 10 000
// sales of three lines), and a pasted catalog of 200 (one backend page) and 5 000 products read.
#include "features/sync/infrastructure/file_exchange_service.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

// Sales and a catalog text are generated in memory and then passed to the file exchange service in
// the timed loops. salesOf serves both exports and catalogOf the import, each called before the
// loop so that only the service's work is timed; the Arg values at registration set the counts.
// The sales add up: three lines of 2 at 4.50 make 9 each and 27 in all, paid by one payment of 27.
// The index padded to 12 digits keeps the ids unique and equally long.
QList<Sale> salesOf(int count)
{
    QList<Sale> sales;
    sales.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QString id = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-%1").arg(n, 12, 10, QChar(u'0'));
        QList<SaleItem> items;
        for (int line = 0; line < 3; ++line)
            items.append(SaleItem({.id = QStringLiteral("%1-%2").arg(id).arg(line),
                                   .saleId = id,
                                   .productId = QStringLiteral("p-%1").arg(line),
                                   .productName = QStringLiteral("Pão de queijo %1").arg(line),
                                   .unitPrice = 4.5,
                                   .quantity = 2,
                                   .totalPrice = 9}));
        sales.append(Sale(
            {.id = id,
             .operatorId = QStringLiteral("op-1"),
             .operatorName = QStringLiteral("Maria Souza"),
             .items = items,
             .totalAmount = 27,
             .payments = {SalePayment(
                 {.id = id + QStringLiteral("-pay"), .method = PaymentMethod::pix, .value = 27})},
             .paidAmount = 27,
             .customerDocument = QStringLiteral("123.456.789-09")}));
    }
    return sales;
}

QString catalogOf(int count)
{
    // The ordered type writes keys in the order given here, where plain json would sort them.
    // price is text with a decimal comma and cost a number, so the parser meets both forms. Adding
    // 1,000,000 keeps the barcodes equally long: n = 7 gives 7891000007.
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    for (int n = 0; n < count; ++n)
        products.push_back({{"id", n},
                            {"sellable",
                             {{"name", "Produto " + std::to_string(n)},
                              {"barcode", "789" + std::to_string(1000000 + n)},
                              {"price", "12,50"},
                              {"cost", 7.25},
                              {"unit", {{"name", "KG"}}},
                              {"ncm", "22021000"},
                              {"cfop", "5102"}}},
                            {"stock", {{"quantity", 3}}}});
    return QString::fromStdString(nlohmann::ordered_json{{"results", products}}.dump());
}

void exportCsv(benchmark::State &state)
{
    const QList<Sale> sales = salesOf(int(state.range(0)));
    const FileExchangeService files;
    for (auto _ : state)
        benchmark::DoNotOptimize(files.exportSalesToCsv(sales));
}
BENCHMARK(exportCsv)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void exportJson(benchmark::State &state)
{
    const QList<Sale> sales = salesOf(int(state.range(0)));
    const FileExchangeService files;
    for (auto _ : state)
        benchmark::DoNotOptimize(files.exportSalesToJson(sales));
}
BENCHMARK(exportJson)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void importCatalog(benchmark::State &state)
{
    const QString text = catalogOf(int(state.range(0)));
    const FileExchangeService files;
    for (auto _ : state)
        benchmark::DoNotOptimize(files.parseProductsFromJson(text));
    // size() counts UTF-16 units; the generated text is plain ASCII, so this equals its length in
    // UTF-8 bytes.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(importCatalog)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

BENCHMARK_MAIN();
