/*
 * Lets the user pick a picture through a file dialog and tells whether bytes decode as an image,
 * judging by their content alone.
 */
#include "features/catalog/ui/desktop_image_files.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>

namespace pellacorda {

std::optional<QString> pickImageFile(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QString(), QString(), QStringLiteral("Imagens PNG e JPEG (*.png *.jpg *.jpeg)"));
    // A cancelled dialog gives an empty path, returned as nullopt.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool decodesAsImage(const QByteArray &bytes)
{
    // Only the first frame is decoded, and released at once.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return !reader.read().isNull();
}

} // namespace pellacorda
