#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pellacorda {

// Asks the operator for one existing file to open.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // The chosen file's path; none when the operator chose none or `parent` went away meanwhile.
    // `filter` is a type group such as "Imagens (*.png *.jpg)". Raises when no dialog can open.
    virtual QCoro::Task<std::optional<QString>> pickFile(QWidget *parent, QString filter) = 0;
};

// The system's file-open dialog, window-modal over `parent`, without blocking the event loop.
class DesktopFilePicker : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile(QWidget *parent, QString filter) override;
};

} // namespace pellacorda
