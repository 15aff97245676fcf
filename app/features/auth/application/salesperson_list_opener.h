#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

// Opens the active branch's salesperson list over a screen, so other features reach it without
// knowing the dialog.
class SalespersonListOpener
{
public:
    virtual ~SalespersonListOpener() = default;

    // Completes when the list has closed.
    virtual QCoro::Task<> openList(QWidget *context) = 0;
};

} // namespace pellacorda
