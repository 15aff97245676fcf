#pragma once

#include "features/printer/domain/pdf_viewer.h"

namespace pellacorda {

// Opens a PDF in the desktop's default viewer: on Windows by starting "explorer.exe" with the
// path as its one argument, detached and without a shell; elsewhere through the desktop's file
// associations.
class DesktopPdfViewer : public PdfViewer
{
public:
    void open(const QString &path) override;
};

} // namespace pellacorda
