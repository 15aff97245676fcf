#include "main/application_startup.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/network/trusted_certificates_loader.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "engine/engine_host.h"
#include "engine/unhandled_errors.h"
#include "main/app_services.h"
#include "main/my_app.h"
#include "main/shared_objects.h"

namespace pellacorda {
namespace {

QCoro::Task<std::unique_ptr<AppServices>> prepareServices(engine::BinaryMessenger &messenger)
{
    AppLogger::instance().initializeGlobalHandlers();
    // Before any network client exists; failures are only logged.
    TrustedCertificatesLoader::initialize();
    auto services = std::make_unique<AppServices>(messenger);
    // An unusable database stops the program before any screen exists.
    services->database.database();
    // Every permission check fails until the operator session is open.
    services->operatorSession.initialize();
    // Every backend request carries the device id.
    services->deviceIds.loadOrCreate();
    co_return services;
}

} // namespace

QCoro::Task<> runApplicationStartup(engine::EngineHost &host)
{
    std::unique_ptr<AppServices> services;
    try {
        services = co_await prepareServices(host.messenger());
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
    runDetached(runApplicationStartup(host));
}

} // namespace pellacorda
