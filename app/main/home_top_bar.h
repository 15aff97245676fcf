#pragma once

#include <QFrame>

class QLabel;
class QMenu;
class QToolButton;

namespace pellacorda {

class ElidedLabel;

// The bar over the tab content: the welcome, the product line, the badges, the theme button and
// the language menu (only when a language state exists).
class HomeTopBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int barHeight = 64;

    explicit HomeTopBar(bool offersLanguages, QWidget *parent = nullptr);

    void setWelcome(const QString &text);
    // Adds a badge after those already there, before the theme button. A badge with a stretch
    // gives up room with the welcome when the bar is narrow, instead of taking it all from it.
    void addBadge(QWidget *badge, int stretch = 0);
    void setDarkTheme(bool dark);
    // Marks the entry of the language in use.
    void setLanguage(const QString &languageCode);

Q_SIGNALS:
    void themeToggleChosen();
    void languageChosen(const QString &languageCode);

private:
    void restyle();

    ElidedLabel *m_welcome = nullptr;
    QLabel *m_productLine = nullptr;
    QToolButton *m_themeButton = nullptr;
    QToolButton *m_languageButton = nullptr;
    QMenu *m_languageMenu = nullptr;
    bool m_dark = false;
};

} // namespace pellacorda
