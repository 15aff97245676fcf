/*
 * Puts a label straight on the anchor's top-level window, outside its layout, and leaves a timer
 * to delete it; the object name is how a new message finds and replaces earlier ones.
 */
#include "features/catalog/ui/snack_bar.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace pellacorda {

void showSnackBar(QWidget *anchor, const QString &text, SnackBarKind kind, int milliseconds)
{
    QWidget *window = anchor->window();
    for (QLabel *previous : window->findChildren<QLabel *>(QStringLiteral("snack_bar")))
        previous->deleteLater();
    const char *background = "#323232";
    switch (kind) {
    case SnackBarKind::success:
        background = "#2E7D32";
        break;
    case SnackBarKind::warning:
        background = "#B26A00";
        break;
    case SnackBarKind::failure:
        background = "#C62828";
        break;
    case SnackBarKind::info:
        break;
    }
    auto *bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("snack_bar"));
    bar->setWordWrap(true);
    bar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; padding: 12px 18px;"
                                      " border-radius: 6px; }")
                           .arg(QLatin1String(background)));
    // Held between 200 and 560: a window 500 wide gives 468, one 210 wide gives 200.
    const int width = qMin(560, window->width() - 32);
    bar->setFixedWidth(qMax(width, 200));
    // With word wrap the height depends on the width, so this must follow setFixedWidth and
    // precede the move.
    bar->adjustSize();
    bar->move((window->width() - bar->width()) / 2, window->height() - bar->height() - 24);
    bar->show();
    bar->raise();
    // With bar as context, the shot is dropped if a newer message deleted the label first.
    QTimer::singleShot(milliseconds, bar, &QObject::deleteLater);
}

} // namespace pellacorda
