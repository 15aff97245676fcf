// A sale receipt as a PDF: laying out and writing the document of a sale of 10 and of 200 lines
// on an 80 mm roll and on A4, with the size of the file it gives.
#include "features/printer/infrastructure/sale_receipt_pdf.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

Sale saleOf(int lineCount)
{
    const QString id = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");
    QList<SaleItem> items;
    for (int i = 0; i < lineCount; ++i) {
        items.append(SaleItem({.id = QString::number(i),
                               .saleId = id,
                               .productId = QStringLiteral("p-%1").arg(i),
                               .productName = QStringLiteral("Biscoito recheado %1").arg(i),
                               .unitPrice = 4.99,
                               .quantity = 1.5,
                               .totalPrice = 7.49}));
    }
    const double total = 7.49 * lineCount;
    return Sale(
        {.id = id,
         .operatorId = QStringLiteral("op-1"),
         .operatorName = QStringLiteral("Maria Souza"),
         .items = items,
         .totalAmount = total,
         .payments = {SalePayment(
             {.id = QStringLiteral("pay-1"), .method = PaymentMethod::pix, .value = total})},
         .paidAmount = total});
}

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
