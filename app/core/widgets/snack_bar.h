#pragma once

#include <QString>

class QWidget;

namespace pellacorda {

enum class SnackBarKind { neutral, success, warning, failure };

struct SnackBarOptions
{
    SnackBarKind kind = SnackBarKind::neutral;
    int durationMs = 4000;
    // The text can be selected and copied, for an address or a code the user must take elsewhere.
    bool selectable = false;
};

// A short message along the bottom of `context`'s window that goes away by itself. A new message
// replaces the one on screen. Without a context nothing is shown.
void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options = {});

} // namespace pellacorda
