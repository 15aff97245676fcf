#pragma once

#include "core/widgets/tinted_banner.h"

namespace pellacorda {

// An amber strip inside a dialog that tells why something cannot be done now: an icon and a
// wrapped text. It hides while it has no text.
class WarningBanner : public TintedBanner
{
    Q_OBJECT
public:
    explicit WarningBanner(const QString &iconName, QWidget *parent = nullptr);

    // An empty text hides the banner.
    void setMessage(const QString &text) { setText(text); }

protected:
    QColor tone() const override;
    void toneChanged(const QColor &tone) override;

private:
    QString m_iconName;
};

} // namespace pellacorda
