#include "main/application_startup.h"

#include "core/localization/locale_provider.h"
#include "core/logging/app_logger.h"
#include "core/utils/provider_tree.h"
#include "engine/engine_host.h"
#include "engine/local_binary_messenger.h"
#include "main/my_app.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The host's side as the application sees it, recording what start-up asks of it.
class RecordingHost : public engine::EngineHost
{
public:
    engine::BinaryMessenger &messenger() override { return m_messenger; }
    const std::vector<std::string> &entrypointArguments() const override { return m_arguments; }
    void setRootView(QWidget *view) override { rootView.reset(view); }
    void failStartup(const std::string &reason) override { failures.push_back(reason); }

    std::unique_ptr<QWidget> rootView;
    std::vector<std::string> failures;

private:
    engine::LocalBinaryMessenger m_messenger;
    std::vector<std::string> m_arguments;
};

TEST(ApplicationStartupTest, InstallsTheLogHooksThenShowsTheRootView)
{
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();

    ASSERT_NE(host.rootView, nullptr);
    EXPECT_NE(dynamic_cast<MyApp *>(host.rootView.get()), nullptr);
    EXPECT_EQ(host.rootView->windowTitle(), QStringLiteral("Pellacorda Desktop"));
    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(AppLogger::instance().entries().front().message.startsWith(
        QStringLiteral("Sistema iniciado (")));
    // No language was chosen and the test system's language decides.
    EXPECT_EQ(host.rootView->locale().language(),
              static_cast<MyApp *>(host.rootView.get())
                  ->providers()
                  .read<LocaleProvider>()
                  .effectiveLocale()
                  .language());
}

} // namespace
} // namespace pellacorda
