#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace pellacorda::fixtures {

// Saves what `widget` shows as "<name>.png" in the folder PELLACORDA_SCREENSHOTS names, when it
// names one; the picture must never be empty.
inline bool saveScreenshot(QWidget &widget, const QString &name)
{
    const QPixmap picture = widget.grab();
    const QString folder = qEnvironmentVariable("PELLACORDA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return !picture.isNull();
}

} // namespace pellacorda::fixtures
