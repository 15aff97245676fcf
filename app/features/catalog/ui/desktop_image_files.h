#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

// The desktop's side of the image store: the file dialog the user picks a picture in, and the
// decoder that proves a picked file is one.
std::optional<QString> pickImageFile(QWidget *parent = nullptr);
bool decodesAsImage(const QByteArray &bytes);

} // namespace pellacorda
