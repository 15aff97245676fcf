#pragma once

#include "core/widgets/dialog_outcome.h"
#include "core/widgets/money_field.h"

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace pellacorda {

// Where a cash dialog opened from `widget` lives: its window, so that the dialog, and the notices
// it leaves, outlast a screen the shell builds anew when the session opens or closes.
inline QWidget *dialogHost(QWidget *widget)
{
    return widget ? widget->window() : nullptr;
}

// The title row of a cash dialog: an icon in `accent`, the title and, when `close` is given, a
// close button ("Fechar") stored there.
QBoxLayout *dialogTitleRow(QWidget *parent,
                           const QString &iconName,
                           const QColor &accent,
                           const QString &title,
                           QToolButton **close = nullptr);

// A red line for refusals and failures, hidden while it has no text.
QLabel *errorLine(QWidget *parent, const QString &objectName);
void showErrorLine(QLabel *line, const std::optional<QString> &text);

// A vertical scroll area over `content` that lets its window's background show through.
QScrollArea *plainScrollArea(QWidget *content, QWidget *parent);

// A label standing above a field.
QLabel *fieldLabel(const QString &text, QWidget *parent);

// A button in a colour of its own: filled with it, or outlined and written in it.
void paintButton(QPushButton *button, const QColor &accent, bool filled);

} // namespace pellacorda
