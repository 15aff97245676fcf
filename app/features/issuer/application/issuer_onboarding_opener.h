#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

// Opens the company form of a first registration over a screen, so other features reach it
// without knowing the form.
class IssuerOnboardingOpener
{
public:
    virtual ~IssuerOnboardingOpener() = default;

    // Pre-filled with what the new account told; completes when the form has closed.
    virtual QCoro::Task<> openOnboarding(QWidget *context,
                                         std::optional<QString> email,
                                         std::optional<QString> phone) = 0;
};

} // namespace pellacorda
