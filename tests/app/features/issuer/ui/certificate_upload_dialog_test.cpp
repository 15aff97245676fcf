/*
 * Drives the certificate dialog through its widgets and tasks, with a fake cloud behind the real
 * sync provider and a fake file picker. A typical test opens the dialog, sets the path the picker
 * will answer, submits a password, then reads the banners, the status card and the requests the
 * backend recorded. Widgets are found by object name, so those names and the Portuguese texts are
 * part of what is checked. The fixture fixes the clock that decides whether a certificate has
 * expired. The dialog owns the picker, so the fixture's pointer to it is good only while the
 * dialog opened last is alive.
 */
#include "features/issuer/ui/certificate_upload_dialog.h"

#include "core/logging/app_logger.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/file_picker.h"
#include "core/widgets/tinted_box.h"
#include "support/dialog_outcome.h"
#include "support/fake_branch_cloud.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeResponse;
using namespace std::chrono_literals;

// The button's caption while no file is held; tests compare against it to see that a file was
// dropped.
const QString noFileLabel = QStringLiteral("Selecionar arquivo .pfx (máx. 25 KB)");
const QString tooLarge = QStringLiteral("O arquivo selecionado excede o tamanho máximo de 25 KB.");

// Answers the path a test sets, as the operator choosing it in the system's dialog would.
struct FakeFilePicker : FilePicker
{
    QCoro::Task<std::optional<QString>> pickFile(QWidget *, QString filter) override
    {
        // Recorded before the failure, so the list's length counts failed attempts too.
        filters.append(filter);
        if (fails)
            throw std::runtime_error("no file dialog");
        co_return answer;
    }
    std::optional<QString> answer;
    bool fails = false;
    QStringList filters;
};

// The dialog over the real sync provider, signed in to the fake cloud when a test asks, with
// certificate files written to a folder of the test.
struct CertificateFixture : fixtures::SyncFixture
{
    CertificateFixture()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        // Expiry dates in the tests are judged against this moment: 31/01/2026 is past, 30/06/2027
        // is still ahead.
        now = fixtures::localTime(2026, 3, 5, 10, 0);
        providers.addValue<SyncProvider>(provider());
        providers.addValue(issuerCloud());
    }

    QString writeFile(const QString &name, qint64 size)
    {
        const QString path = folder.filePath(name);
        // Opening for writing truncates, so a test can write the same name again. The file is
        // closed on return, before the dialog reads it.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A size past the limit is set, not written: a huge file costs no disk.
        if (size > CertificateUploadDialog::maxFileBytes)
            EXPECT_TRUE(file.resize(size));
        else
            file.write(certificateBytes(size));
        return path;
    }

    // Fixed contents, so an upload can be checked against a second call instead of a kept copy. 31
    // and 251 share no factor, so the bytes run through 251 different values before repeating (0,
    // 31, 62 ... 248, 28), and a lost or shifted block shows unless its length is a multiple of
    // 251.
    static QByteArray certificateBytes(qint64 size)
    {
        QByteArray bytes;
        for (qint64 index = 0; index < size; ++index)
            bytes.append(char(index * 31 % 251));
        return bytes;
    }

    std::unique_ptr<CertificateUploadDialog> open()
    {
        auto owned = std::make_unique<FakeFilePicker>();
        // Taken before the move hands the picker to the dialog. A second open() points it at the
        // new dialog's picker.
        picker = owned.get();
        auto dialog = std::make_unique<CertificateUploadDialog>(providers, std::move(owned),
                                                                [this] { return now; });
        dialog->show();
        // Opening starts a read of the current certificate; tests must not look at the card before
        // it ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !loading(*dialog)->isVisible(); }, 5000));
        return dialog;
    }

    void choose(CertificateUploadDialog &dialog, const std::optional<QString> &path)
    {
        picker->answer = path;
        fixtures::awaitTask(dialog.pickFile());
    }

    // EXPECT rather than ASSERT: gtest's ASSERT returns without a value, so it cannot be used in a
    // function that returns one.
    template <typename T> static T *child(QWidget &parent, const QString &name)
    {
        T *found = parent.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    static QProgressBar *loading(QWidget &dialog)
    {
        return child<QProgressBar>(dialog, "certificate_loading_indicator");
    }
    static QString fileLabel(QWidget &dialog)
    {
        return child<QPushButton>(dialog, "certificate_pick_file_button")->text();
    }
    static QLineEdit *password(QWidget &dialog)
    {
        return child<QLineEdit>(dialog, "certificate_password_input");
    }
    // A hidden banner reads as an empty string, so comparing with QString() checks that none is
    // shown. isVisible() also needs the dialog itself to be shown.
    static QString banner(QWidget &dialog, const QString &name)
    {
        auto *box = child<TintedBox>(dialog, name);
        return box->isVisible() ? box->title()->text() : QString();
    }
    // As read: the breaks the banner may make in long words are not part of the text.
    static QString error(QWidget &dialog)
    {
        return banner(dialog, "certificate_error_banner").remove(QChar(0x200B));
    }
    static QString success(QWidget &dialog) { return banner(dialog, "certificate_success_banner"); }
    // "title | details" of the status card, empty while it is hidden.
    static QString card(QWidget &dialog)
    {
        auto *box = child<TintedBox>(dialog, "certificate_active_card");
        return box->isVisible() ? box->title()->text() + " | " + box->subtitle()->text()
                                : QString();
    }

    // Returns the error banner once the task has ended; an empty result means no error was shown.
    QString submit(CertificateUploadDialog &dialog, const QString &typed)
    {
        password(dialog)->setText(typed);
        fixtures::awaitTask(dialog.submit());
        return error(dialog);
    }

    // Filtered by method, so only attempts to send a certificate count, not reads of the same
    // path.
    std::vector<fixtures::RecordedRequest> uploads() const
    {
        std::vector<fixtures::RecordedRequest> posts;
        for (const auto &request : backend.requestsTo(QStringLiteral("/api/v1/certificates/"))) {
            if (request.method == QStringLiteral("POST"))
                posts.push_back(request);
        }
        return posts;
    }

    // The dialog centred over a window of the screen's size, in both themes.
    void shoot(CertificateUploadDialog &dialog, const QString &name)
    {
        for (const QSize screen : {QSize(1366, 768), QSize(1024, 768)}) {
            QWidget window;
            window.setStyleSheet(QStringLiteral("background: palette(window);"));
            window.resize(screen);
            window.show();
            for (const bool dark : {false, true}) {
                ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
                // The size is settled after the theme is applied and before the position is worked
                // out from it: a dialog 500 wide on the 1366 screen starts at x = 433.
                dialog.adjustSize();
                dialog.move(window.mapToGlobal(QPoint((screen.width() - dialog.width()) / 2,
                                                      (screen.height() - dialog.height()) / 2)));
                EXPECT_TRUE(fixtures::saveScreenshot(window, {&dialog},
                                                     QStringLiteral("certificate-%1-%2x%3-%4.png")
                                                         .arg(name)
                                                         .arg(screen.width())
                                                         .arg(screen.height())
                                                         .arg(dark ? "dark" : "light")));
            }
        }
        // Puts back the theme the constructor chose, since the theme is shared by the application
        // and later checks may compare colours.
        ApplicationTheme::apply(AppTheme::lightTheme());
    }

    QTemporaryDir folder;
    ProviderTree providers;
    FakeFilePicker *picker = nullptr;
    fixtures::FakeBranchCloud branchCloud{backend, cloud};
};

// One dialog goes through all the rows, so each starts from what the previous one left. The third
// therefore shows that an oversized file also drops the one held before, and the last that an
// accepted file clears the error banner.
TEST(CertificateUploadDialog, TakesAFileOfAtMost25000BytesMeasuredBeforeReadingIt)
{
    CertificateFixture fixture;
    auto dialog = fixture.open();
    EXPECT_EQ(fixture.fileLabel(*dialog), noFileLabel);

    struct Row
    {
        const char *proves;
        QString name;
        qint64 size;
        QString label;
        QString error;
    };
    // The limit is 25000 bytes while the label divides by 1024, so the largest file shows as 25000
    // / 1024 = 24.4 KB and 12595 bytes as 12.3 KB.
    const QList<Row> rows{
        {"a file well inside the limit", "cert.pfx", 12595, "Arquivo: cert.pfx (12.3 KB)", ""},
        {"exactly the limit is taken", "loja.p12", 25000, "Arquivo: loja.p12 (24.4 KB)", ""},
        {"one byte more drops the file", "grande.pfx", 25001, noFileLabel, tooLarge},
        {"a huge file is refused by its size alone", "enorme.pfx", 1LL << 30, noFileLabel,
         tooLarge},
        {"an empty file is taken, and refused on sending", "vazio.pfx", 0,
         "Arquivo: vazio.pfx (0.0 KB)", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.proves);
        fixture.choose(*dialog, fixture.writeFile(row.name, row.size));
        EXPECT_EQ(fixture.fileLabel(*dialog), row.label);
        EXPECT_EQ(fixture.error(*dialog), row.error);
    }
    EXPECT_EQ(fixture.picker->filters.value(0),
              QStringLiteral("Certificado Digital A1 (.pfx, .p12) (*.pfx *.p12)"));

    // Choosing nothing keeps the file; a file that cannot be read, or a file dialog that fails,
    // says so and keeps it too.
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 12595));
    fixture.choose(*dialog, std::nullopt);
    EXPECT_EQ(fixture.fileLabel(*dialog), QStringLiteral("Arquivo: cert.pfx (12.3 KB)"));
    const QString unreadable = QStringLiteral("Não foi possível ler o arquivo selecionado.");
    // A folder exists but cannot be opened as a file, which brings about the read failure without
    // touching permissions.
    fixture.choose(*dialog, fixture.folder.path());
    EXPECT_EQ(fixture.error(*dialog), unreadable);
    fixture.picker->fails = true;
    fixture.choose(*dialog, std::nullopt);
    EXPECT_EQ(fixture.error(*dialog), unreadable);
    EXPECT_EQ(fixture.fileLabel(*dialog), QStringLiteral("Arquivo: cert.pfx (12.3 KB)"));
}

// Each step supplies one thing more, so the message that appears shows which check comes first:
// with nothing given it is the file, with a file the password, with both the session.
TEST(CertificateUploadDialog, ChecksFileThenPasswordThenSessionBeforeSending)
{
    CertificateFixture fixture;
    auto dialog = fixture.open();
    EXPECT_EQ(fixture.card(*dialog), QString());
    const QString file = QStringLiteral("Selecione o arquivo .pfx do certificado.");
    const QString noPassword = QStringLiteral("Informe a senha do certificado digital.");
    const QString noSession =
        QStringLiteral("Conecte sua conta na nuvem antes de enviar o certificado digital.");

    EXPECT_EQ(fixture.submit(*dialog, QString()), file);
    fixture.choose(*dialog, fixture.writeFile("vazio.pfx", 0));
    // An empty file is held and labelled, but counts as no file when sending.
    EXPECT_EQ(fixture.submit(*dialog, QStringLiteral("s3nh@")), file);
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 12595));
    EXPECT_EQ(fixture.submit(*dialog, QString()), noPassword);
    EXPECT_EQ(fixture.submit(*dialog, QStringLiteral("s3nh@")), noSession);
    // Neither the refusals above nor opening the dialog without a session sent anything to the
    // backend.
    EXPECT_TRUE(fixture.backend.requests().empty());

    // Enter in the password field sends, and opens no file dialog.
    fixture.choose(*dialog, fixture.writeFile("vazio.pfx", 0));
    // A dialog may pass Enter on to one of its push buttons; an unchanged count of picks shows
    // that the file button was not pressed. The empty file makes the send stop at its first check,
    // so the banner can be read at once, without waiting.
    const qsizetype picks = fixture.picker->filters.size();
    QTest::keyClick(fixture.password(*dialog), Qt::Key_Return);
    EXPECT_EQ(fixture.error(*dialog), file);
    EXPECT_EQ(fixture.picker->filters.size(), picks);
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 12595));

    // Without a session the portal still opens; this platform has no browser, so the address
    // shows for copying.
    fixture.child<QPushButton>(*dialog, "certificate_open_web_button")->click();
    auto *shown = dialog->findChild<QLabel *>("snack_bar_text");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->text().endsWith("/digital-certificate")) << shown->text().toStdString();

    // The eye shows the password and hides it again.
    auto *eye = fixture.child<QAction>(*dialog, "certificate_password_visibility_button");
    EXPECT_EQ(fixture.password(*dialog)->echoMode(), QLineEdit::Password);
    eye->trigger();
    EXPECT_EQ(fixture.password(*dialog)->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(fixture.password(*dialog)->echoMode(), QLineEdit::Password);

    // Signed in, a password of blanks is a password and goes out as typed.
    fixture.signIn();
    EXPECT_EQ(fixture.submit(*dialog, QStringLiteral("   ")), QString());
    ASSERT_EQ(fixture.uploads().size(), 1u);
    const auto parts = fixtures::multipartParts(fixture.uploads()[0]);
    // Also guards the indexing below. The password is the first part and the file the second.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].data, QByteArray("   "));
    EXPECT_EQ(parts[1].fileName, QByteArray("cert.pfx"));
    EXPECT_EQ(parts[1].data, CertificateFixture::certificateBytes(12595));
}

TEST(CertificateUploadDialog, ShowsTheNewCertificateAndForgetsThePasswordAfterSending)
{
    CertificateFixture fixture;
    fixture.signIn();
    fixture.backend.clearRequests();
    // The fake cloud has the certificate's data ready but hasCertificate is still false, so the
    // card stays hidden until the upload handler sets the flag.
    fixture.branchCloud.certificate = {{"id", "cert-2"},
                                       {"issuer_name", "LOJA DA ANA LTDA:11222333000181"},
                                       {"expiry_date", "2027-06-30T00:00:00"}};
    auto dialog = fixture.open();
    EXPECT_EQ(fixture.card(*dialog), QString());
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 12595));
    fixture.password(*dialog)->setText(QStringLiteral("s3nh@"));

    // While the upload runs only the close button and the password stay usable.
    fixture.backend.on("POST", "/api/v1/certificates/", [&](const fixtures::RecordedRequest &) {
        fixture.branchCloud.hasCertificate = true;
        FakeResponse answer = FakeResponse::json(201, fixture.branchCloud.certificate);
        // Holds the answer back long enough for the checks on the busy state to run.
        answer.delay = 300ms;
        return answer;
    });
    // Starts the upload without waiting, unlike the fixture's submit(). The busy state is checked
    // right after, with no turn of the event loop between, so the dialog has to set it before its
    // first suspension.
    runDetached(dialog->submit());
    auto *submit = fixture.child<BusyButton>(*dialog, "certificate_upload_submit");
    EXPECT_TRUE(submit->isBusy());
    for (const char *name : {"certificate_pick_file_button", "certificate_open_web_button",
                             "certificate_close_button", "certificate_upload_submit"})
        EXPECT_FALSE(fixture.child<QPushButton>(*dialog, name)->isEnabled()) << name;
    EXPECT_TRUE(fixture.child<QToolButton>(*dialog, "certificate_close_icon_button")->isEnabled());
    EXPECT_TRUE(fixture.password(*dialog)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !submit->isBusy(); }, 5000));

    EXPECT_EQ(fixture.success(*dialog),
              QStringLiteral("Certificado Digital A1 enviado e validado com sucesso!"));
    EXPECT_EQ(fixture.error(*dialog), QString());
    EXPECT_EQ(fixture.card(*dialog),
              QStringLiteral("Certificado Ativo na Nuvem | Emissor: LOJA DA "
                             "ANA LTDA:11222333000181\nValidade: 30/06/2027"));
    EXPECT_EQ(fixture.fileLabel(*dialog), QStringLiteral("Arquivo: cert.pfx (12.3 KB)"));
    EXPECT_EQ(fixture.password(*dialog)->text(), QString());
    // Clearing the text is not enough: with an undo step left, Ctrl+Z would bring the password
    // back.
    EXPECT_FALSE(fixture.password(*dialog)->isUndoAvailable());
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    fixture.shoot(*dialog, QStringLiteral("active"));

    // A dialog opened later reads the same certificate from the backend.
    auto reopened = fixture.open();
    EXPECT_TRUE(fixture.card(*reopened).startsWith("Certificado Ativo na Nuvem | "));
}

TEST(CertificateUploadDialog, TellsEachUploadFailureAndKeepsFileAndPassword)
{
    CertificateFixture fixture;
    fixture.signIn();
    auto dialog = fixture.open();
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 12595));
    // Distinctive enough that finding it in a banner or in the log cannot be chance.
    const QString password = QStringLiteral("Pfx-Segredo-4821");

    struct Row
    {
        const char *proves;
        FakeResponse answer;
        QString banner;
    };
    const QList<Row> rows{
        {"a refused password", FakeResponse::json(400, {{"detail", "Senha inválida"}}),
         "Senha do certificado incorreta ou arquivo .pfx inválido."},
        {"any other answer", FakeResponse::json(500, {{"detail", "erro"}}),
         "Não foi possível enviar o certificado (ERROR_CERTIFICATE_UPLOAD_FAILED)."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.proves);
        // Registering the route again replaces the answer; the dialog and its file carry over from
        // one row to the next.
        fixture.backend.on("POST", "/api/v1/certificates/", row.answer);
        EXPECT_EQ(fixture.submit(*dialog, password), row.banner);
        EXPECT_EQ(fixture.success(*dialog), QString());
        EXPECT_EQ(fixture.password(*dialog)->text(), password);
        EXPECT_EQ(fixture.fileLabel(*dialog), QStringLiteral("Arquivo: cert.pfx (12.3 KB)"));
    }

    // The backend's own words come in one line, cut, and without the password.
    fixture.backend.on("POST", "/api/v1/certificates/",
                       FakeResponse::text(400, "arquivo recusado: " + password.toUtf8() +
                                                   "\n\x1b[31m" + QByteArray(400, 'x')));
    // Three things happen to the backend's text: the password becomes ***, the line break and the
    // escape character shrink to one space, and the rest is cut.
    const QString refused = fixture.submit(*dialog, password);
    const QString opening =
        QStringLiteral("Não foi possível enviar o certificado (ERROR_CERTIFICATE_INVALID: ");
    EXPECT_TRUE(refused.startsWith(opening + "arquivo recusado: *** [31mxxx"))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith("xxx).")) << refused.toStdString();
    // Everything between the parentheses takes 200 characters, code included: 27 for the code with
    // its colon and space, 26 more up to the end of [31m, which leaves room for 147 of the 400 x.
    EXPECT_EQ(refused.size(),
              QStringLiteral("Não foi possível enviar o certificado ().").size() + 200);
    fixture.shoot(*dialog, QStringLiteral("error"));

    QFile log(AppLogger::logFile());
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(log.readAll().contains(password.toUtf8()));
    }
}

TEST(CertificateUploadDialog, TranslatesFailureTextsFirstMatchFirst)
{
    struct Row
    {
        QString failure;
        QString banner;
    };
    // Codes are searched for anywhere in the text. The second row holds two of them, and the
    // password code wins over the branch code; codes without a text of their own are shown as they
    // are. In the last row CR LF becomes one space, tab and DEL each become a space, and the lone
    // surrogate turns into U+FFFD. Those first 18 characters leave room for 182 of the 300 y.
    const QList<Row> rows{
        {"ERROR_CERTIFICATE_TOO_LARGE", "O arquivo .pfx excede o tamanho máximo de 25 KB."},
        {"x ERROR_CERTIFICATE_INVALID_PASSWORD ERROR_BRANCH_NOT_FOUND",
         "Senha do certificado incorreta ou arquivo .pfx inválido."},
        {"ERROR_BRANCH_NOT_FOUND",
         "Cadastre e sincronize os dados do Emitente antes de enviar o certificado."},
        {"ERROR_SESSION_EXPIRED", "Não foi possível enviar o certificado (ERROR_SESSION_EXPIRED)."},
        {"ERROR_TIMEOUT", "Não foi possível enviar o certificado (ERROR_TIMEOUT)."},
        // Texts of the network or the backend: one line, at most 200 characters.
        {"linha 1\r\nlinha\t2\x7f" + QString(QChar(0xD800)) + "\n" + QString(300, 'y'),
         QStringLiteral("Não foi possível enviar o certificado (linha 1 linha 2 ") + QChar(0xFFFD) +
             " " + QString(200 - 18, 'y') + ")."},
    };
    for (const Row &row : rows)
        EXPECT_EQ(certificateUploadFailureText(row.failure), row.banner)
            << row.failure.toStdString();
}

TEST(CertificateUploadDialog, ABranchMissingOnTheBackendIsTold)
{
    CertificateFixture fixture;
    // Emptied before signing in, so no branch can have been picked up from the backend earlier.
    fixture.cloud.branches = nlohmann::ordered_json::array();
    fixture.signIn();
    auto dialog = fixture.open();
    fixture.choose(*dialog, fixture.writeFile("cert.pfx", 100));
    EXPECT_EQ(fixture.submit(*dialog, QStringLiteral("s3nh@")),
              QStringLiteral(
                  "Cadastre e sincronize os dados do Emitente antes de enviar o certificado."));
    EXPECT_TRUE(fixture.uploads().empty());
}

TEST(CertificateUploadDialog, AnExpiredCertificateShowsRed)
{
    CertificateFixture fixture;
    fixture.signIn();
    fixture.branchCloud.hasCertificate = true;
    fixture.branchCloud.certificate = {{"id", "cert-1"},
                                       {"issuer_name", "LOJA DA ANA LTDA"},
                                       {"expiry_date", "2026-01-31T00:00:00"}};
    auto dialog = fixture.open();
    EXPECT_EQ(fixture.card(*dialog), QStringLiteral("Certificado Expirado | Emissor: LOJA DA ANA "
                                                    "LTDA\nValidade: 31/01/2026"));
    EXPECT_EQ(fixture.child<TintedBox>(*dialog, "certificate_active_card")->tint(),
              ApplicationTheme::current().colors.error);
    fixture.shoot(*dialog, QStringLiteral("expired"));

    // Without an expiry date the certificate counts as valid and no date line shows.
    fixture.branchCloud.certificate = {{"id", "cert-1"}, {"issuer_name", "LOJA DA ANA LTDA"}};
    // The certificate is read anew when a dialog opens, so changing the fake cloud between two
    // dialogs is enough.
    auto undated = fixture.open();
    EXPECT_EQ(fixture.card(*undated),
              QStringLiteral("Certificado Ativo na Nuvem | Emissor: LOJA DA ANA LTDA"));
}

TEST(CertificateUploadDialog, ClosingDropsThePasswordAndTheFile)
{
    CertificateFixture fixture;
    fixture.signIn();
    // open() is bypassed because show() is under test: it places the dialog in the window and
    // returns a task that ends when the dialog closes.
    auto owned = std::make_unique<FakeFilePicker>();
    FakeFilePicker *picker = owned.get();
    QWidget window;
    window.show();
    const auto outcome = fixtures::startDialog(
        CertificateUploadDialog::show(fixture.providers, &window, std::move(owned)));
    // QPointer turns null when the dialog is deleted, which lets the test check the deletion
    // without touching freed memory.
    QPointer<CertificateUploadDialog> dialog =
        window.findChild<CertificateUploadDialog *>("certificate_upload_dialog");
    ASSERT_TRUE(dialog);
    picker->answer = fixture.writeFile("cert.pfx", 12595);
    fixtures::awaitTask(dialog->pickFile());
    fixture.password(*dialog)->setText(QStringLiteral("s3nh@"));
    fixture.child<QPushButton>(*dialog, "certificate_close_button")->click();
    // Read between the click and settle(), while the dialog still exists: closing wipes the
    // password and the file at once instead of leaving that to the destructor.
    EXPECT_EQ(fixture.password(*dialog)->text(), QString());
    EXPECT_EQ(fixture.fileLabel(*dialog), noFileLabel);
    fixtures::settle();
    EXPECT_TRUE(outcome->finished);
    EXPECT_FALSE(dialog);

    // Closed with × while an upload runs: the answer arriving later finds no dialog.
    auto again = fixtures::startDialog(CertificateUploadDialog::show(
        fixture.providers, &window, std::make_unique<FakeFilePicker>()));
    dialog = window.findChild<CertificateUploadDialog *>("certificate_upload_dialog");
    ASSERT_TRUE(dialog);
    dialog->applyPickedFile(fixture.writeFile("cert.pfx", 12595));
    // The delay has to outlast settle(), so that the dialog is gone while the request is still
    // open.
    FakeResponse slow = FakeResponse::json(201, fixture.branchCloud.certificate);
    slow.delay = 200ms;
    fixture.backend.on("POST", "/api/v1/certificates/", slow);
    fixture.password(*dialog)->setText(QStringLiteral("s3nh@"));
    const auto sending = fixtures::startDialog(dialog->submit());
    fixture.child<QToolButton>(*dialog, "certificate_close_icon_button")->click();
    fixtures::settle();
    // The order matters: the task of show() ends and the dialog is deleted while submit() is still
    // suspended, so what submit() does on resuming must not rely on the dialog.
    EXPECT_TRUE(again->finished);
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(sending->finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sending->finished; }, 5000));
    // Closing does not call the upload back, and the dialog closed earlier sent nothing.
    EXPECT_EQ(fixture.uploads().size(), 1u);
}

} // namespace
} // namespace pellacorda
