#pragma once

#include <QFrame>

class QLabel;
class QPropertyAnimation;

namespace pellacorda {

// An error icon and a message on a tinted strip above a form; it opens smoothly when it gets a
// message and hides without one.
class ErrorBanner : public QFrame
{
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);

    // An empty text hides the banner.
    void showMessage(const QString &text);
    QString message() const;
    QLabel *textLabel() const { return m_text; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon;
    QLabel *m_text;
    QPropertyAnimation *m_opening;
};

} // namespace pellacorda
