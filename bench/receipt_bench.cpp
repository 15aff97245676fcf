// A sale receipt from sale to the text the printer channel carries: the plain text of a sale of
// 10 and of 200 lines at 40 columns, and its ESC/POS preparation for an 80 mm roll.
#include "features/printer/domain/receipt_formatter.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "receipt_bench_sale.h"

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

const Issuer issuer{.name = QStringLiteral("Padaria Pão Quente Ltda"),
                    .document = QStringLiteral("11222333000181"),
                    .stateRegistry = QStringLiteral("110042490114"),
                    .phoneNumber = QStringLiteral("11987654321"),
                    .address = {.street = QStringLiteral("Rua das Flores"),
                                .streetNumber = QStringLiteral("120"),
                                .district = QStringLiteral("Centro"),
                                .postalCode = QStringLiteral("01310100"),
                                .city = QStringLiteral("São Paulo"),
                                .state = QStringLiteral("SP")}};

void formatReceipt(benchmark::State &state)
{
    const Sale sale = saleOf(int(state.range(0)));
    const ReceiptFormatter formatter(40, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.format(sale, 42, issuer));
}
BENCHMARK(formatReceipt)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void prepareForThePrinter(benchmark::State &state)
{
    const QString text = ReceiptFormatter(40, true).format(saleOf(int(state.range(0))), 42, issuer);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalEscPos::prepare(text, 80));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(prepareForThePrinter)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace pellacorda

BENCHMARK_MAIN();
