/*
 * Tests how a portal path or full address becomes something the browser may open, and what the
 * user sees when it cannot be opened. The portal's base comes from an environment variable, which
 * PortalBase sets for a scope. Resolving is tested first as plain text joining, then the check on
 * scheme and host, and last the whole path through QDesktopServices, where BrowserSpy takes the
 * place of the browser by registering as the https handler.
 */
#include "core/widgets/web_portal_launcher.h"

#include <QDesktopServices>
#include <QLabel>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Receives what the launcher hands to the browser.
class BrowserSpy : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by name through the meta-object, so it must remain a slot called
    // openUrl taking a QUrl.
    void openUrl(const QUrl &url) { opened.append(url); }
};

// Points the portal setting at `base` for as long as it lives.
struct PortalBase
{
    // The variable belongs to the whole process. The destructor unsets it and does not bring back
    // an earlier value.
    explicit PortalBase(const QByteArray &base) { qputenv("PELLACORDA_WEB_PORTAL_URL", base); }
    ~PortalBase() { qunsetenv("PELLACORDA_WEB_PORTAL_URL"); }
};

QString snackBarText(QWidget &window)
{
    const auto *label = window.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
    // No notice gives an empty string, so callers can compare without a null check.
    return label ? label->text() : QString();
}

TEST(WebPortalLauncherTest, ResolvesPortalPathsAgainstTheConfiguredBase)
{
    struct Row
    {
        const char *name;
        QByteArray base;
        QString path;
        QString expected;
    };
    // In the last row the blanks and the three slashes are trimmed from the base but its /app part
    // is kept, and one slash joins it to the path.
    const Row rows[] = {
        {"plain path", "https://portal.test", "/salespersons", "https://portal.test/salespersons"},
        {"path without its slash", "https://portal.test", "branches/create",
         "https://portal.test/branches/create"},
        {"blanks around the path", "https://portal.test", "  /nfce/settings ",
         "https://portal.test/nfce/settings"},
        {"several trailing slashes on the base", " https://portal.test/app/// ",
         "/digital-certificate", "https://portal.test/app/digital-certificate"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, so the launcher has to read the variable at each call.
        const PortalBase base(row.base);
        EXPECT_EQ(WebPortalLauncher::resolveUrl(row.path), row.expected);
    }
}

TEST(WebPortalLauncherTest, HandsOnlyWebAddressesToTheBrowser)
{
    const PortalBase base("https://portal.test/");
    struct Row
    {
        const char *name;
        QString text;
        QString expected; // empty: refused
    };
    // Plain http passes for this computer alone. Text that is not an http or https address is
    // joined to the base, so //evil.test/x stays on portal.test, where ordinary relative
    // resolution would have changed the host.
    const Row rows[] = {
        {"portal path", "salespersons", "https://portal.test/salespersons"},
        {"full https address unchanged", "https://other.test/x?a=1", "https://other.test/x?a=1"},
        {"http on this computer", "http://127.0.0.1:8080/branches",
         "http://127.0.0.1:8080/branches"},
        {"http on localhost", "http://localhost/branches", "http://localhost/branches"},
        {"http elsewhere", "http://portal.test/branches", ""},
        {"a path cannot move the host", "//evil.test/x", "https://portal.test//evil.test/x"},
        {"https without a host", "https:///branches", ""},
        {"another scheme is a path of the portal", "file:///etc/passwd",
         "https://portal.test/file:///etc/passwd"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto url = WebPortalLauncher::browserAddress(row.text);
        // A refused address has no value and is compared as empty text.
        EXPECT_EQ(url ? url->toString() : QString(), row.expected);
    }

    // Another scheme, no scheme, and http to a host that is not local: with such a base even an
    // ordinary portal path is refused.
    for (const QByteArray &badBase : {QByteArray("ftp://portal.test"), QByteArray("portal.test"),
                                      QByteArray("http://portal.test")}) {
        SCOPED_TRACE(badBase.constData());
        const PortalBase misconfigured(badBase);
        EXPECT_FALSE(WebPortalLauncher::browserAddress(QStringLiteral("/branches")));
    }
}

TEST(WebPortalLauncherTest, OpensTheAddressOrShowsItForCopying)
{
    const PortalBase base("https://portal.test");
    QWidget window;
    window.resize(800, 600);
    window.show();

    BrowserSpy browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
    {
        // Declared after the spy, so the handler is removed before the spy is destroyed, also when
        // the ASSERT below leaves the test early.
        const auto unset =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        WebPortalLauncher::open(&window, QStringLiteral("/salespersons"));
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://portal.test/salespersons")));
        // A successful hand-over shows no notice.
        EXPECT_EQ(snackBarText(window), QString());
    }

    // The offscreen platform opens no browser: the address stays on screen, selectable.
    WebPortalLauncher::open(&window, QStringLiteral("branches"));
    const auto *label = window.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Acesse no navegador: https://portal.test/branches"));
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Refused for plain http to a remote host, with a message of its own that still shows the
    // address.
    WebPortalLauncher::open(&window, QStringLiteral("http://portal.test/branches"));
    EXPECT_EQ(snackBarText(window),
              QStringLiteral("Endereço não permitido para abrir no navegador: "
                             "http://portal.test/branches"));
    // The refusal replaced the earlier notice instead of adding a second label.
    EXPECT_EQ(window.findChildren<QLabel *>(QStringLiteral("snack_bar_text")).size(), 1);

    WebPortalLauncher::open(nullptr, QStringLiteral("branches")); // no view: nothing to show
}

} // namespace
} // namespace pellacorda

#include "web_portal_launcher_test.moc"
