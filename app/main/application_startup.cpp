#include "main/application_startup.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/network/trusted_certificates_loader.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "engine/engine_host.h"
#include "engine/unhandled_errors.h"
#include "main/app_services.h"
#include "main/my_app.h"
#include "main/shared_objects.h"

namespace pellacorda {
namespace {

// Reverses the money of sales cancelled by earlier versions in the open session. A failure is
// rolled back and logged, and the program starts anyway: the counter must open, and the repair
// runs again at the next start.
void repairSaleCancellations(SaleRepository &sales)
{
    try {
        sales.repairOpenSessionCancellations();
    } catch (const std::exception &error) {
        AppLogger::instance().error(
            QStringLiteral("APP"),
            QStringLiteral("Não foi possível reconciliar cancelamentos anteriores de vendas."),
            displayTextOf(error));
    }
}

QCoro::Task<std::unique_ptr<AppServices>> prepareServices(engine::BinaryMessenger &messenger)
{
    AppLogger::instance().initializeGlobalHandlers();
    // Before any network client exists; failures are only logged.
    TrustedCertificatesLoader::initialize();
    auto services = std::make_unique<AppServices>(messenger);
    // An unusable database stops the program before any screen exists.
    services->database.database();
    services->operatorSession.initialize();
    repairSaleCancellations(services->sales);
    // The best-selling order the sale screen opens with sums the whole history: a worker sums it
    // while the login page waits for the operator.
    runDetached(services->catalog.prepareBestSelling());
    // Every backend request carries the device id.
    services->deviceIds.loadOrCreate();
    co_return services;
}

} // namespace

QCoro::Task<> runApplicationStartup(engine::EngineHost &host)
{
    std::unique_ptr<AppServices> services;
    try {
        engine::BinaryMessenger &messenger = host.messenger();
        services = co_await prepareServices(messenger);
    } catch (const std::exception &error) {
        const QString reason = displayTextOf(error);
        engine::reportUncaughtAsyncError({reason.toStdString(), {}, {}});
        host.failStartup(reason.toStdString());
        co_return;
    }
    auto tree = buildProviderTree(*services);
    host.setRootView(new MyApp(std::move(services), std::move(tree)));
}

void startApplication(engine::EngineHost &host)
{
    // Before any local time is converted.
    pinLocalTimeZone();
    runDetached(runApplicationStartup(host));
}

} // namespace pellacorda
