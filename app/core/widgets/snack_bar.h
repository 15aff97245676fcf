#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pellacorda {

enum class SnackBarKind { neutral, success, warning, failure };

// A button on a notice: pressing it takes the notice away, then runs `run`.
struct SnackBarAction
{
    QString label;
    std::function<void()> run;
};

struct SnackBarOptions
{
    SnackBarKind kind = SnackBarKind::neutral;
    int durationMs = 4000;
    // The text can be selected and copied, for an address or a code the user must take elsewhere.
    bool selectable = false;
    std::optional<SnackBarAction> action{};
    // Stays, with a close button, until the user closes it or uses its action.
    bool persistent = false;
    // Tells notices apart ("snack_bar" when empty).
    QString objectName{};
    // Waits for the notices on screen and before it in line to go instead of replacing them.
    bool queued = false;
};

// A message along the bottom of `context`'s window. A new message replaces the one on screen,
// unless that one is persistent (its action must not be lost) or the new one is queued: it then
// shows once those before it have gone. Without a context nothing is shown.
void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options = {});

// Notices of `widget`'s window stay off it while it is on screen: beside it when the window
// leaves room there, else above it. For what the user must see at all times, such as a total.
void keepSnackBarsOff(QWidget *widget);

} // namespace pellacorda
