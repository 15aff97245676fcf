#pragma once

#include <QColor>
#include <QFrame>

class QBoxLayout;
class QLabel;

namespace pellacorda {

// The colours the sync dialogs tell their states with.
namespace SyncTint {
inline const QColor connected = QColor::fromRgba(0xFF0575D7);
inline const QColor offline = QColor::fromRgba(0xFF6C757D);
inline const QColor success = QColor::fromRgba(0xFF28A745);
inline const QColor warning = QColor::fromRgba(0xFFD97706);
inline const QColor failure = QColor::fromRgba(0xFFDC3545);
} // namespace SyncTint

// A rounded box over a light tint of one colour: an icon, a bold first line and an optional
// second line, and room on the right for the box's own buttons.
class SyncTintedBox : public QFrame
{
    Q_OBJECT
public:
    explicit SyncTintedBox(QWidget *parent = nullptr);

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

// A line of text in `colour`, wrapped.
QLabel *syncNoticeLabel(const QString &objectName, const QColor &colour, QWidget *parent);

} // namespace pellacorda
