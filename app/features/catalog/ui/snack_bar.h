#pragma once

#include <QString>

class QWidget;

namespace pellacorda {

enum class SnackBarKind { info, success, warning, failure };

// A short message at the bottom of the window `anchor` is in, gone after `milliseconds`. Its
// object name is "snack_bar", so tests and automation find the last one shown.
void showSnackBar(QWidget *anchor,
                  const QString &text,
                  SnackBarKind kind = SnackBarKind::info,
                  int milliseconds = 4000);

} // namespace pellacorda
