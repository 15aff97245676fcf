#include "main/my_app.h"

#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "main/app_services.h"

namespace pellacorda {

MyApp::MyApp(std::unique_ptr<AppServices> services,
             std::unique_ptr<ProviderTree> tree,
             QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_tree(std::move(tree))
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
    new ApplicationTheme(m_tree->find<ThemeProvider>(), this);
    applyLocale();
    if (m_tree->find<LocaleProvider>())
        m_tree->watch<LocaleProvider>(this, [this] { applyLocale(); });
}

MyApp::~MyApp() = default;

void MyApp::applyLocale()
{
    const LocaleProvider *language = m_tree->find<LocaleProvider>();
    setLocale(language ? language->effectiveLocale() : QLocale(QStringLiteral("en")));
}

} // namespace pellacorda
