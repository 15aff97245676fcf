#pragma once

#include <QColor>
#include <QFrame>

class QBoxLayout;
class QLabel;

namespace pellacorda {

// A rounded box over a light tint of one colour: an icon, a bold first line and an optional
// second line, and room on the right for the box's own buttons.
class TintedBox : public QFrame
{
    Q_OBJECT
public:
    explicit TintedBox(QWidget *parent = nullptr);

    // Call once the box has its object name.
    void setTint(const QColor &colour, const QString &iconName);
    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    // Where buttons beside the texts go.
    QBoxLayout *trailing() const { return m_trailing; }
    QColor tint() const { return m_tint; }

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QBoxLayout *m_trailing;
    QColor m_tint;
};

} // namespace pellacorda
