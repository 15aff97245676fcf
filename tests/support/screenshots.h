#pragma once

// Pictures of screens for a person to look at, kept only when PELLACORDA_CUSTOMER_SHOTS names a
// folder.
#include <QApplication>
#include <QDir>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace pellacorda::fixtures {

// True when no picture was asked for or it was written.
inline bool saveScreenshot(QWidget &widget, const QString &fileName)
{
    const QString folder = qEnvironmentVariable("PELLACORDA_CUSTOMER_SHOTS");
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    QApplication::processEvents();
    return widget.grab().save(QDir(folder).filePath(fileName));
}

// As above, the window with the windows over it (a dialog, an open menu) drawn where they stand.
inline bool saveScreenshot(QWidget &window, const QList<QWidget *> &over, const QString &fileName)
{
    const QString folder = qEnvironmentVariable("PELLACORDA_CUSTOMER_SHOTS");
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    QApplication::processEvents();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    for (QWidget *top : over)
        if (top && top->isVisible())
            painter.drawPixmap(top->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()),
                               top->grab());
    painter.end();
    return picture.save(QDir(folder).filePath(fileName));
}

} // namespace pellacorda::fixtures
