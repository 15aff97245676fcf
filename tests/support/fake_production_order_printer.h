#pragma once

// Stands in for the kitchen printer: answers a set result, or fails at once or after a wait, and
// records every ticket it was given.
#include "core/domain/errors.h"
#include "features/pdv/domain/production_order_printer.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace pellacorda::fixtures {

class FakeProductionOrderPrinter : public ProductionOrderPrinter
{
public:
    enum class Failure { none, atOnce, afterWait };

    QCoro::Task<ProductionPrintResult> print(ProductionOrder order, bool reprint) override
    {
        printed.push_back({order, reprint});
        if (failure == Failure::atOnce)
            throw GeneralError(QStringLiteral("spooler parado"));
        if (wait.count() > 0)
            co_await QCoro::sleepFor(wait);
        if (duringWait)
            std::exchange(duringWait, nullptr)();
        if (failure == Failure::afterWait)
            throw GeneralError(QStringLiteral("spooler parado"));
        co_return ProductionPrintResult(result); // a copy: the next print answers the same
    }

    struct Call
    {
        ProductionOrder order;
        bool reprint;
    };

    ProductionPrintResult result{QStringLiteral("submitted"),
                                 QStringLiteral("Comanda de produção enviada à fila de impressão. "
                                                "Confira a saída na impressora."),
                                 std::nullopt};
    Failure failure = Failure::none;
    std::chrono::milliseconds wait{0};
    std::function<void()> duringWait; // runs once, when the wait is over, before the answer
    std::vector<Call> printed;
};

} // namespace pellacorda::fixtures
