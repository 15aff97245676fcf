#pragma once

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Starts asynchronous work that nobody awaits. A failure escaping it goes to the run time's
// last-chance handler (the logger records it) instead of vanishing with the task.
void runDetached(QCoro::Task<> task);

} // namespace pellacorda
