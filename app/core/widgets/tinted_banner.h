#pragma once

#include <QFrame>

class QLabel;

namespace pellacorda {

// An icon and a wrapped, selectable message on a strip tinted with one colour of the theme; it
// hides while it has no message. The colour is asked for again whenever the theme changes.
class TintedBanner : public QFrame
{
    Q_OBJECT
public:
    // The text on screen; empty while hidden.
    QString message() const;
    QLabel *textLabel() const { return m_text; }

protected:
    // The derived banner calls restyle() once its tone() can answer.
    explicit TintedBanner(QWidget *parent);

    // An empty text hides the banner.
    void setText(const QString &text);
    QLabel *iconLabel() const { return m_icon; }
    // The colour of the strip, its border and its text.
    virtual QColor tone() const = 0;
    // The tone changed: an icon drawn in it is drawn again.
    virtual void toneChanged(const QColor &tone);
    void restyle();
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace pellacorda
