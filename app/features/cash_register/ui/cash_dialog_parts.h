#pragma once

#include <qcoro/qcorotask.h>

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

// The result code of a dialog closed by its own close button.
inline constexpr int closedByItsButton = 2;

// Where a cash dialog opened from `widget` lives: its window, so that the dialog, and the notices
// it leaves, outlast a screen the shell builds anew when the session opens or closes.
inline QWidget *dialogHost(QWidget *widget)
{
    return widget ? widget->window() : nullptr;
}

// Opens `dialog` (window-modal) and completes once it is gone: true when it was accepted, false
// when its close button closed it, none when it was dismissed otherwise (Escape, the window's
// close, or its parent going away). The dialog is deleted afterwards.
QCoro::Task<std::optional<bool>> awaitDialogOutcome(QDialog *dialog);

// A money input that fills from the right as digits are typed ("1.234,56"), with "R$ " standing
// before the text and the hint "0,00".
class MoneyField : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyField(QWidget *parent = nullptr);

    // The amount typed, 0 for a blank field.
    double amount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placePrefix();

    QLabel *m_prefix;
};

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
