#pragma once

#include <QFrame>

class QLabel;

namespace pellacorda {

// An amber strip inside a dialog that tells why something cannot be done now: an icon and a
// wrapped text. It hides while it has no text.
class WarningBanner : public QFrame
{
    Q_OBJECT
public:
    explicit WarningBanner(const QString &iconName, QWidget *parent = nullptr);

    // An empty text hides the banner.
    void setMessage(const QString &text);
    // The text on screen; empty while hidden.
    QString message() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace pellacorda
