/*
 * Builds a fixed-height row of welcome text, product line, theme button and optional language
 * menu, and reports choices as signals without changing theme or language itself. The owner
 * applies a choice and then calls setDarkTheme or setLanguage to bring the bar up to date. Colours
 * and icons are set in restyle, which runs at the end of construction and on each setDarkTheme
 * call.
 */
#include "main/home_top_bar.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/app_version.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace pellacorda {
namespace {

struct LanguageEntry
{
    const char *code;
    QString label;
};

// The codes point to string literals, which last for the whole program, so the menu handlers can
// keep them without copying.
const QList<LanguageEntry> &languageEntries()
{
    static const QList<LanguageEntry> entries = {
        {"pt", QStringLiteral("Português")},
        {"en", QStringLiteral("English")},
        {"es", QStringLiteral("Español")},
        {"zh", QStringLiteral("中文 (Chinese)")},
    };
    return entries;
}

} // namespace

HomeTopBar::HomeTopBar(bool offersLanguages, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("home_top_bar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(barHeight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 0, 16, 0);
    layout->setSpacing(16);

    auto *welcome = new ElidedLabel(this);
    welcome->setObjectName(QStringLiteral("welcome_text"));
    setTextRole(welcome, TextRole::titleMedium);
    m_welcome = welcome;
    // The stretch of 1 gives the welcome the spare width; the product line takes none.
    layout->addWidget(m_welcome, 1);

    m_productLine = new QLabel(
        QStringLiteral("Pellacorda Desktop — PDV (v%1)").arg(QLatin1String(appVersionText)), this);
    m_productLine->setObjectName(QStringLiteral("topbar_product_line"));
    setTextRole(m_productLine, TextRole::bodySmall);
    layout->addWidget(m_productLine);

    m_themeButton = new QToolButton(this);
    m_themeButton->setObjectName(QStringLiteral("topbar_theme_toggle_button"));
    m_themeButton->setToolTip(QStringLiteral("Alternar tema Claro / Escuro"));
    m_themeButton->setAutoRaise(true);
    m_themeButton->setIconSize(QSize(22, 22));
    connect(m_themeButton, &QToolButton::clicked, this, &HomeTopBar::themeToggleChosen);
    layout->addWidget(m_themeButton);

    // Without languages the button and menu pointers stay null, which setLanguage and restyle
    // check for.
    if (offersLanguages) {
        m_languageButton = new QToolButton(this);
        m_languageButton->setObjectName(QStringLiteral("topbar_language_button"));
        m_languageButton->setToolTip(QStringLiteral("Mudar idioma / Change language"));
        m_languageButton->setAutoRaise(true);
        m_languageButton->setIconSize(QSize(22, 22));
        m_languageButton->setPopupMode(QToolButton::InstantPopup);
        m_languageMenu = new QMenu(m_languageButton);
        // An action group is exclusive by default, so choosing one language unchecks the previous
        // one.
        auto *group = new QActionGroup(m_languageMenu);
        for (const LanguageEntry &entry : languageEntries()) {
            QAction *action = m_languageMenu->addAction(entry.label);
            action->setCheckable(true);
            action->setData(QLatin1String(entry.code));
            group->addAction(action);
            // The triggered signal follows a user's choice, not setChecked, so setLanguage can
            // mark an entry without sending languageChosen again.
            connect(action, &QAction::triggered, this,
                    [this, code = QLatin1String(entry.code)] { Q_EMIT languageChosen(code); });
        }
        m_languageButton->setMenu(m_languageMenu);
        layout->addWidget(m_languageButton);
    }
    restyle();
}

void HomeTopBar::setWelcome(const QString &text)
{
    m_welcome->setFullText(text);
}

// The theme button's index is looked up on each call because every badge shifts it. It starts at
// 2, so the first badge goes to 2 and moves the button to 3, where the second badge then goes.
void HomeTopBar::addBadge(QWidget *badge, int stretch)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(row->indexOf(m_themeButton), badge, stretch);
}

// The flag only picks the icon; the colours come from the current application theme, so that must
// be switched before this call. It restyles even when the flag is unchanged.
void HomeTopBar::setDarkTheme(bool dark)
{
    m_dark = dark;
    restyle();
}

// A code that matches no entry leaves all of them unchecked.
void HomeTopBar::setLanguage(const QString &languageCode)
{
    if (!m_languageMenu)
        return;
    for (QAction *action : m_languageMenu->actions())
        action->setChecked(action->data().toString() == languageCode);
}

// Icons are drawn in the theme's text colour, so they have to be made again along with the style
// sheet.
void HomeTopBar::restyle()
{
    const ThemeData &theme = ApplicationTheme::current();
    setStyleSheet(QStringLiteral("QFrame#home_top_bar { background: %1;"
                                 " border-bottom: 1px solid %2; }")
                      .arg(theme.colors.surface.name(), theme.colors.outline.name()));
    // The button shows the mode it switches to.
    m_themeButton->setIcon(appIcon(
        m_dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), theme.textMain));
    if (m_languageButton)
        m_languageButton->setIcon(appIcon(QStringLiteral("language"), theme.textMain));
}

} // namespace pellacorda
