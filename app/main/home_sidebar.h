#pragma once

#include "main/home_tab.h"

#include <QFrame>
#include <QList>

#include <optional>

class QMenu;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace pellacorda {

class PellacordaLogo;
class PellacordaSymbol;

// The shell's left column: the brand, an entry per tab the operator may reach, the settings and
// logout actions and the profile menu. It widens while the mouse pointer is over it.
class HomeSidebar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int collapsedWidth = 80;
    static constexpr int expandedWidth = 240;
    static constexpr int resizeMs = 200;

    explicit HomeSidebar(QWidget *parent = nullptr);

    // The entries to offer, in sidebar order, and the one drawn as selected.
    void setEntries(const QList<HomeTab> &tabs, std::optional<HomeTab> selected);
    void setLabels(const AppLocalizations *texts);
    void setSettingsShown(bool shown);
    // The branch's salespersons: the "Vendedores" action and the profile entry.
    void setSalespersonsShown(bool shown);
    void setSyncPanelShown(bool shown);
    void setProfileLabel(const QString &label);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

Q_SIGNALS:
    void tabChosen(HomeTab tab);
    void settingsChosen();
    // The profile menu's entry is guarded by the cart check; the sidebar action is not.
    void salespersonsChosen(bool fromProfileMenu);
    void syncPanelChosen();
    void themeToggleChosen();
    void logoutChosen();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QToolButton *
    entryButton(const QString &name, const QString &icon, const QColor &colour = Qt::white);
    void applyWidth(int width);

    bool m_expanded = false;
    QList<QToolButton *> m_entries; // one per tab number
    QToolButton *m_salespersons = nullptr;
    QToolButton *m_settings = nullptr;
    QToolButton *m_logout = nullptr;
    QToolButton *m_profile = nullptr;
    QMenu *m_profileMenu = nullptr;
    QAction *m_profileSalespersons = nullptr;
    QAction *m_profileSettings = nullptr;
    QAction *m_profileSyncPanel = nullptr;
    QAction *m_profileTheme = nullptr;
    QAction *m_profileLogout = nullptr;
    PellacordaLogo *m_logo = nullptr;
    PellacordaSymbol *m_symbol = nullptr;
    QVariantAnimation *m_resize = nullptr;
};

} // namespace pellacorda
