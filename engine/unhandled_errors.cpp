/*
 * Keeps one process-wide handler for UI failures and one for asynchronous failures, and falls back
 * to standard error. The getters return copies, so a new handler can hold the old one and call it;
 * setting an empty handler brings the printing back.
 */
#include "engine/unhandled_errors.h"

#include <cstdio>

namespace pellacorda::engine {
namespace {

UiErrorHandler &uiHandlerSlot()
{
    // Created on first use, so a handler can be installed even while other static objects are
    // being initialised.
    static UiErrorHandler handler;
    return handler;
}

AsyncErrorHandler &asyncHandlerSlot()
{
    static AsyncErrorHandler handler;
    return handler;
}

void printReport(const char *kind, const ErrorReport &report)
{
    std::fprintf(stderr, "%s: %s", kind, report.message.c_str());
    if (!report.context.empty())
        std::fprintf(stderr, " (%s)", report.context.c_str());
    std::fprintf(stderr, "\n");
    if (!report.stackTrace.empty())
        std::fprintf(stderr, "%s\n", report.stackTrace.c_str());
}

} // namespace

UiErrorHandler uiErrorHandler()
{
    return uiHandlerSlot();
}
void setUiErrorHandler(UiErrorHandler handler)
{
    uiHandlerSlot() = std::move(handler);
}

void reportUiError(const ErrorReport &report)
{
    if (const auto &handler = uiHandlerSlot())
        handler(report);
    else
        printReport("Unhandled UI error", report);
}

AsyncErrorHandler asyncErrorHandler()
{
    return asyncHandlerSlot();
}
void setAsyncErrorHandler(AsyncErrorHandler handler)
{
    asyncHandlerSlot() = std::move(handler);
}

void reportUncaughtAsyncError(const ErrorReport &report)
{
    const auto &handler = asyncHandlerSlot();
    // An empty handler is never called; a handler that returns true suppresses the printed report,
    // false lets it through.
    if (!handler || !handler(report))
        printReport("Unhandled asynchronous error", report);
}

} // namespace pellacorda::engine
