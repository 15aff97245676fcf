#include "main/application_startup.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "engine/engine_host.h"
#include "engine/unhandled_errors.h"
#include "main/my_app.h"

namespace pellacorda {
namespace {

QCoro::Task<std::unique_ptr<ProviderTree>> prepareSharedObjects()
{
    AppLogger::instance().initializeGlobalHandlers();
    co_return std::make_unique<ProviderTree>();
}

} // namespace

QCoro::Task<> runApplicationStartup(engine::EngineHost &host)
{
    std::unique_ptr<ProviderTree> tree;
    try {
        tree = co_await prepareSharedObjects();
    } catch (const std::exception &error) {
        const QString reason = displayTextOf(error);
        engine::reportUncaughtAsyncError({reason.toStdString(), {}, {}});
        host.failStartup(reason.toStdString());
        co_return;
    }
    host.setRootView(new MyApp(std::move(tree)));
}

void startApplication(engine::EngineHost &host)
{
    runDetached(runApplicationStartup(host));
}

} // namespace pellacorda
