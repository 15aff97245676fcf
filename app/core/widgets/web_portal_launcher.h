#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace pellacorda {

// Opens pages of the web portal (salespersons, branches, certificate, NFC-e settings) in the
// default browser.
class WebPortalLauncher
{
public:
    // "/salespersons" (or "salespersons", blanks around it) on the configured portal address.
    static QString resolveUrl(const QString &path);

    // What `open` hands to the browser for `text` (a portal path or a full address): only an
    // https address with a host, or http on this computer; none for anything else.
    static std::optional<QUrl> browserAddress(const QString &text);
    // The same rule for an address that is not the portal's: only https with a host, or http on
    // this computer.
    static std::optional<QUrl> webPageAddress(const QString &address);

    // Asks the system to show the page. When it cannot, the address is shown for copying; an
    // address that may not be opened is refused with a message. Never raises.
    static void open(QWidget *context, const QString &text);
};

} // namespace pellacorda
