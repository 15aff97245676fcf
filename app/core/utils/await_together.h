#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

namespace pellacorda {

// Awaits tasks that are already running side by side until every one has ended, then raises the
// first failure among them, if any: no task is left running behind a failed one.
QCoro::Task<> awaitTogether(std::vector<QCoro::Task<>> tasks);

} // namespace pellacorda
