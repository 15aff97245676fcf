#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace pellacorda {

class ElidedLabel;

// The frame of every dashboard card: a rounded, bordered card with an optional heading row
// (tinted icon, title, subtitle, a control at the right) above its content.
class DashboardCardShell : public QFrame
{
    Q_OBJECT
public:
    explicit DashboardCardShell(QWidget *parent = nullptr);

    // Shows the heading row; an absent accent takes the theme's primary colour.
    void setHeading(const QString &title,
                    const QString &subtitle = QString(),
                    const QString &icon = QString(),
                    std::optional<QColor> accent = std::nullopt);
    void setSubtitle(const QString &subtitle);
    // The control at the right of the heading row; the shell owns it.
    void setTrailing(QWidget *trailing);
    // Replaces the content; the shell owns it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // The width the content has inside the card's margins.
    int innerWidth() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyleIcon();

    QVBoxLayout *m_layout;
    QWidget *m_heading = nullptr;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QHBoxLayout *m_headingRow = nullptr;
    QPointer<QWidget> m_trailing;
    QPointer<QWidget> m_content;
    QString m_iconName;
    std::optional<QColor> m_accent;
};

// Stands in a card that has nothing to draw: an icon in a round tinted badge over a bold title and
// a message, centred in a box 230 high.
class DashboardEmptyState : public QWidget
{
    Q_OBJECT
public:
    DashboardEmptyState(const QString &icon,
                        const QString &title,
                        const QString &message,
                        QWidget *parent = nullptr);

    QString title() const;
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QLabel *m_title;
    QLabel *m_message;
};

} // namespace pellacorda
