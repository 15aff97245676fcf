/*
 * Sets up the root window: theme and language first, then the gate that builds the home screens on
 * demand, wrapped in the guard against leaving. A language change passes through `applyLocale`
 * again, which updates the widget locale and the toolkit's own texts together.
 */
#include "main/my_app.h"

#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/ui/desktop_exit_guard.h"
#include "main/app_services.h"
#include "main/auth_gate.h"
#include "main/shared_objects.h"

#include <QVBoxLayout>

namespace pellacorda {

MyApp::MyApp(std::unique_ptr<AppServices> services,
             std::unique_ptr<ProviderTree> tree,
             QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_tree(std::move(tree))
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
    new ApplicationTheme(m_tree->find<ThemeProvider>(), this);
    // Applied before the gate exists, so its views are built under the chosen language from the
    // start.
    applyLocale();
    if (m_tree->find<LocaleProvider>())
        m_tree->watch<LocaleProvider>(this, [this] { applyLocale(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gate gets a function, so the tab list is made only when it asks for one.
    m_gate = new AuthGate(
        *m_tree, [this] { return homeScreens(*m_tree, *m_services); }, this);
    layout->addWidget(new DesktopExitGuard(
        [this]() -> const PdvProvider * { return m_tree->find<PdvProvider>(); }, m_gate, this));
}

MyApp::~MyApp()
{
    // The views read the shared objects; they go before the tree does.
    delete m_gate;
}

void MyApp::applyLocale()
{
    const LocaleProvider *language = m_tree->find<LocaleProvider>();
    // Without a language provider both the locale and the toolkit texts fall back to English.
    setLocale(language ? language->effectiveLocale() : QLocale(QStringLiteral("en")));
    m_toolkitTexts.apply(language ? language->languageCode() : QStringLiteral("en"));
}

} // namespace pellacorda
