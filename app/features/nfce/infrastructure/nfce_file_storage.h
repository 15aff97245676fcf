#pragma once

#include <QString>

namespace pellacorda {

class PdfViewer;

// The DANFE PDFs and XMLs the backend sends, as files "nfce_<key>.<pdf|xml>" in the NFC-e folder
// under the user's documents: %USERPROFILE%\Documents\Pellacorda\NFCe, else (USERPROFILE not
// set) %APPDATA%\Documents\Pellacorda\NFCe, else the platform's documents folder.
class NfceFileStorage
{
public:
    // `viewer` is borrowed and outlives the storage.
    explicit NfceFileStorage(PdfViewer &viewer) : m_viewer(viewer) {}

    // Decodes the whole content (an optional "data:...;base64," header, whitespace anywhere)
    // before anything is written, then replaces the file at once: a failure leaves an earlier
    // file as it was. Invalid or empty Base64 raises FormatError, a file that cannot be written
    // StateError. `extension` is "pdf" or "xml" (ArgumentError otherwise). The full path.
    QString saveBase64File(const QString &accessKey,
                           const QString &content,
                           const QString &extension) const;
    // True when the viewer opened the file; never raises.
    bool openPdf(const QString &path) const;
    // The NFC-e folder, created when missing.
    static QString resolveDirectory();
    // The file name a key gives: its ASCII letters and digits, "doc" when none.
    static QString fileNameFor(const QString &accessKey, const QString &extension);

private:
    PdfViewer &m_viewer;
};

} // namespace pellacorda
