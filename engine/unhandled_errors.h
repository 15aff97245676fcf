#pragma once

#include <functional>
#include <string>

namespace pellacorda::engine {

// A failure that escaped the code that raised it.
struct ErrorReport
{
    std::string message;
    std::string context;    // where the toolkit caught it, e.g. the event being delivered
    std::string stackTrace; // empty when the run time has none
};

// Failures escaping an event handler (building, painting, input callbacks). The handler replaces
// the previous one; whoever installs one may keep the previous and call it.
using UiErrorHandler = std::function<void(const ErrorReport &)>;
UiErrorHandler uiErrorHandler();
void setUiErrorHandler(UiErrorHandler handler);
// Delivers a report to the installed handler, or prints it to standard error when there is none.
void reportUiError(const ErrorReport &report);

// Last-chance handler for failures of asynchronous work that nobody awaited. It answers whether
// the failure counts as handled; an unhandled one is also printed to standard error.
using AsyncErrorHandler = std::function<bool(const ErrorReport &)>;
AsyncErrorHandler asyncErrorHandler();
void setAsyncErrorHandler(AsyncErrorHandler handler);
void reportUncaughtAsyncError(const ErrorReport &report);

} // namespace pellacorda::engine
