#pragma once

#include <QFrame>

class QLabel;

namespace pellacorda {

// A strip inside a company dialog: amber for a warning, red for an error, with an icon and a
// wrapped text. It hides while it has no text.
class CompanyDialogBanner : public QFrame
{
    Q_OBJECT
public:
    enum class Tone { warning, error };

    CompanyDialogBanner(Tone tone, const QString &iconName, QWidget *parent = nullptr);

    // An empty text hides the banner.
    void setMessage(const QString &text);
    // The text on screen; empty while hidden.
    QString message() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Tone m_tone;
    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace pellacorda
