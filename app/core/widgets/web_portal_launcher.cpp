/*
 * Turns a portal path or a full address into a checked URL and hands it to the system browser. A
 * path is first joined to the configured base; both forms then pass through webPageAddress, which
 * decides alone what may be opened. When the check or the browser fails, a selectable notice shows
 * the address.
 */
#include "core/widgets/web_portal_launcher.h"

#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "core/widgets/snack_bar.h"

#include <QDesktopServices>
#include <QHostAddress>

namespace pellacorda {
namespace {

bool isFullAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses numeric addresses only and does no name lookup, so a host name gives a
    // null address and counts as not local.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString WebPortalLauncher::resolveUrl(const QString &path)
{
    QString base = AppConfig::webPortalBaseUrl().trimmed();
    // All trailing slashes go and the page gets a leading one if it lacks it, so base "b//" and
    // page "nfce" give "b/nfce"; an empty path gives "b/".
    while (base.endsWith(u'/'))
        base.chop(1);
    QString page = path.trimmed();
    if (!page.startsWith(u'/'))
        page.prepend(u'/');
    return base + page;
}

std::optional<QUrl> WebPortalLauncher::browserAddress(const QString &text)
{
    return webPageAddress(isFullAddress(text) ? text : resolveUrl(text));
}

std::optional<QUrl> WebPortalLauncher::webPageAddress(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The browser is handed a parsed address, never a command line, and only for the web.
    if (url.scheme() == QLatin1String("https") ||
        (url.scheme() == QLatin1String("http") && isLoopback(url.host())))
        return url;
    return std::nullopt;
}

void WebPortalLauncher::open(QWidget *context, const QString &text)
{
    const auto url = browserAddress(text);
    if (!url) {
        const QString shown = isFullAddress(text) ? text : resolveUrl(text);
        AppLogger::instance().warning(
            QStringLiteral("APP"), QStringLiteral("Endereço recusado para o navegador: ") + shown);
        showSnackBar(context,
                     QStringLiteral("Endereço não permitido para abrir no navegador: ") + shown,
                     {SnackBarKind::failure, 4000, true});
        return;
    }
    if (!QDesktopServices::openUrl(*url))
        showSnackBar(context, QStringLiteral("Acesse no navegador: ") + url->toString(),
                     {SnackBarKind::neutral, 4000, true});
}

} // namespace pellacorda
