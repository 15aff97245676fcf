// A sale receipt as a PDF: laying out and writing the document of a sale of 10 and of 200 lines
// on an 80 mm roll and on A4, with the size of the file it gives.
#include "features/printer/infrastructure/sale_receipt_pdf.h"
#include "receipt_bench_sale.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

void writeReceiptPdf(benchmark::State &state)
{
    const Sale sale = saleOf(int(state.range(0)));
    const Issuer issuer{.name = QStringLiteral("Padaria Pão Quente Ltda"),
                        .document = QStringLiteral("11222333000181")};
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildSaleReceiptPdf(sale, 42, issuer, int(state.range(1))).toBytes();
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(writeReceiptPdf)
    ->ArgNames({"lines", "mm"})
    ->Args({10, 80})
    ->Args({200, 80})
    ->Args({10, 210})
    ->Args({200, 210})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
