#pragma once

// A PDF viewer that only notes what it was asked to open, and fails when the test says so.
#include "core/domain/errors.h"
#include "features/printer/domain/pdf_viewer.h"

#include <QStringList>

namespace pellacorda::fixtures {

class RecordingPdfViewer : public PdfViewer
{
public:
    void open(const QString &path) override
    {
        opened.append(path);
        if (fails)
            throw StateError(QStringLiteral("Nenhum programa abre PDF."));
    }

    QStringList opened;
    bool fails = false;
};

} // namespace pellacorda::fixtures
