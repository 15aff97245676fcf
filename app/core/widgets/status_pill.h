#pragma once

class QColor;
class QLabel;
class QString;

namespace pellacorda {

// Shows a short status on the label as a pill: the text in the colour over a faint wash of it,
// within a border of it, readable on both themes.
void showStatusPill(QLabel *label, const QString &text, const QColor &colour);

} // namespace pellacorda
