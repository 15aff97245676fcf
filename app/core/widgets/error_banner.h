#pragma once

#include "core/widgets/tinted_banner.h"

class QPropertyAnimation;

namespace pellacorda {

// An error icon and a message on a strip tinted by the theme's error colour above a form; it
// opens smoothly when it gets a message and hides without one.
class ErrorBanner : public TintedBanner
{
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);

    // An empty text hides the banner.
    void showMessage(const QString &text);

protected:
    QColor tone() const override;

private:
    QPropertyAnimation *m_opening;
};

} // namespace pellacorda
