#pragma once

#include <QByteArray>
#include <QString>

namespace pellacorda {

// Values fixed when the program is built. Each can be overridden by the environment variable
// named beside it, so tests and support can point the program elsewhere.
namespace BuildSettings {

// PELLACORDA_WEB_PORTAL_URL, else the web portal's HTTPS address.
QString webPortalBaseUrl();
// PELLACORDA_DIAGNOSTIC_KEY, else the 25 characters support's decoding tool uses. It only keeps
// diagnostic payloads from being read at a glance; it protects nothing and is no secret.
QByteArray diagnosticScramblingKey();

} // namespace BuildSettings
} // namespace pellacorda
