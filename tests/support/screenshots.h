#pragma once

// Pictures of screens for a person to look at, kept only when PELLACORDA_CUSTOMER_SHOTS names a
// folder.
#include <QApplication>
#include <QDir>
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

} // namespace pellacorda::fixtures
