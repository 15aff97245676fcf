#pragma once

#include <QString>

namespace pellacorda {

// Shows a saved PDF to the user.
class PdfViewer
{
public:
    virtual ~PdfViewer() = default;

    // Returns once the viewer has been started; raises StateError when it cannot be.
    virtual void open(const QString &path) = 0;
};

} // namespace pellacorda
