#include "core/theme/application_theme.h"

#include "core/domain/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_provider.h"
#include "core/theme/theme_style.h"

#include <QApplication>
#include <QStyle>

#include <optional>

namespace pellacorda {
namespace {

std::optional<ThemeData> &appliedTheme()
{
    static std::optional<ThemeData> theme;
    return theme;
}

} // namespace

ApplicationTheme::ApplicationTheme(ThemeProvider *themeState, QObject *parent)
    : QObject(parent), m_themeState(themeState)
{
    if (themeState)
        connect(themeState, &ChangeNotifier::changed, this, &ApplicationTheme::applyMode);
    applyMode();
}

void ApplicationTheme::applyMode()
{
    const ThemeMode mode = m_themeState ? m_themeState->themeMode() : ThemeMode::system;
    apply(AppTheme::forMode(mode, desktopIsDark()));
}

void ApplicationTheme::apply(const ThemeData &theme)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        throw StateError(QStringLiteral("O tema precisa de uma aplicação com janelas."));
    desktopIsDark(); // seen now or never: the style and palette below replace the desktop's
    // One style on every desktop, drawn from the palette, so both themes look the same anywhere.
    // (Once a style sheet is set the application's style is a wrapper, so its name tells nothing.)
    static const bool styled = [] {
        QApplication::setStyle(new ThemeStyle);
        return true;
    }();
    Q_UNUSED(styled)
    appliedTheme() = theme;
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.text(TextRole::bodyMedium).font);
    application->setStyleSheet(theme.styleSheet());
}

const ThemeData &ApplicationTheme::current()
{
    if (!appliedTheme())
        appliedTheme() = AppTheme::lightTheme();
    return *appliedTheme();
}

bool ApplicationTheme::desktopIsDark()
{
    static const bool dark = isDark(QGuiApplication::palette());
    return dark;
}

bool ApplicationTheme::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace pellacorda
