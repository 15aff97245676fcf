#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

// Opens the choice of the branch this terminal sells for over a screen, so the company's screens
// reach it without knowing the switch.
class BranchSelectorOpener
{
public:
    virtual ~BranchSelectorOpener() = default;

    // Completes when the choice has closed or was refused.
    virtual QCoro::Task<> openSelector(QWidget *context) = 0;
};

} // namespace pellacorda
