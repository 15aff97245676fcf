/*
 * Shows two calendars side by side in a modal dialog and returns the chosen days as an ordered
 * pair. The dialog lives on the stack, and the widgets placed in its layout become its children
 * and go with it.
 */
#include "features/reports/ui/date_range_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace pellacorda {

std::optional<DayRange>
showDateRangeDialog(QWidget *parent, QDate firstDate, QDate lastDate, DayRange initial)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("report_range_dialog"));
    dialog.setWindowTitle(QStringLiteral("Personalizado"));
    auto *layout = new QGridLayout(&dialog);
    const auto calendar = [&](const QString &name, QDate selected, int column) {
        auto *title = new QLabel(column == 0 ? QStringLiteral("De") : QStringLiteral("Até"));
        auto *widget = new QCalendarWidget;
        widget->setObjectName(name);
        // The range is set before the selected day, so the calendar keeps that day inside it.
        widget->setDateRange(firstDate, lastDate);
        widget->setSelectedDate(selected);
        widget->setGridVisible(true);
        layout->addWidget(title, 0, column);
        layout->addWidget(widget, 1, column);
        return widget;
    };
    QCalendarWidget *from = calendar(QStringLiteral("report_range_start"), initial.first, 0);
    QCalendarWidget *to = calendar(QStringLiteral("report_range_end"), initial.second, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aplicar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons, 2, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Runs its own event loop until the dialog closes, so other events are handled meanwhile and
    // callers must expect their own state to have changed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QDate first = from->selectedDate();
    const QDate last = to->selectedDate();
    // Picking the 20th on the left and the 5th on the right gives the 5th to the 20th.
    return first <= last ? DayRange{first, last} : DayRange{last, first};
}

} // namespace pellacorda
