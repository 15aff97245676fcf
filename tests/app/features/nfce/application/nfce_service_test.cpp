/*
 * Runs the NFC-e service from the rule checks before an emission to the cancellation of an issued
 * document. The rule checks work on plain values, while the other tests drive the service against
 * a fake backend, a database and files on disk. Those share a fixture whose emitted() puts one
 * sale through emission and stores the record, which downloads then update and cancellations look
 * up by sale id. The fixture's clock is a plain member, so a test sets the moment before the call
 * that depends on it. Refusals are compared as a code name followed by the user's text, so a
 * change of wording breaks them too.
 */
#include "features/nfce/application/nfce_service.h"

#include "core/logging/app_logger.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "support/nfce_client_fixture.h"
#include "support/recording_pdf_viewer.h"
#include "support/test_database.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace pellacorda {
namespace {

using namespace fixtures;
using Json = nlohmann::ordered_json;

// The parsed optional is dereferenced unchecked, so the text must be a timestamp that
// parseIsoTimestamp accepts. Literals ending in Z are in UTC; the others carry no zone.
TimePoint at(const char *text)
{
    return *parseIsoTimestamp(QString::fromLatin1(text));
}

// An issuer that passes every rule; rows change one fact.
Issuer readyIssuer()
{
    Issuer issuer;
    issuer.id = QStringLiteral("branch-7");
    issuer.name = QStringLiteral("Loja Teste");
    issuer.stateRegistry = QStringLiteral("123456789");
    // The MEI row of the eligibility test changes this to 4, the value that is refused.
    issuer.crt = 1;
    issuer.syncStatus = IssuerSyncStatus::synced;
    issuer.isFiscal = true;
    issuer.hasCertificate = true;
    // This is the same day as the clock called today in the eligibility test, so the ready issuer
    // already stands on the last valid day of its certificate.
    issuer.certificateExpiryDate = QStringLiteral("2026-12-27");
    issuer.hasFiscalConfig = true;
    issuer.hasNfceCsc = true;
    return issuer;
}

TEST(NfceService, EligibilityRulesApplyInTheirOrder)
{
    // The two clocks lie on either side of the end of the certificate's last day: 18:00 on
    // 2026-12-27 still counts as valid, 08:00 on 2026-12-28 does not.
    const Clock today = [] { return at("2026-12-27T18:00:00"); };
    const Clock tomorrow = [] { return at("2026-12-28T08:00:00"); };
    // Starts from a new ready issuer on every call, so a change made for one row cannot reach
    // another.
    const auto with = [](auto change) {
        Issuer issuer = readyIssuer();
        change(issuer);
        return std::optional(issuer);
    };
    struct Row
    {
        const char *name;
        bool connected;
        std::optional<Issuer> issuer;
        double surcharge;
        Clock clock;
        // Empty means that emission is allowed; the loop derives the expected flag from this, so a
        // row cannot contradict itself.
        std::optional<QString> reason;
    };
    // Where a row breaks several rules, its text shows which one is checked first: the unconnected
    // row also has no issuer and a surcharge of 5, yet only the connection is reported. The row
    // with NaN expects permission, since ordered comparisons with NaN are false and it must not
    // count as a surcharge, while 0.01 already does. A state registry of one blank counts as
    // missing.
    const Row rows[] = {
        {"ready", true, readyIssuer(), 0, today, std::nullopt},
        {"a surcharge that is not a number", true, readyIssuer(), std::nan(""), today,
         std::nullopt},
        {"not connected, before all else", false, std::nullopt, 5, today,
         "Conecte a conta ao Pellacorda na nuvem para emitir NFC-e pela API."},
        {"a surcharge of one cent", true, readyIssuer(), 0.01, today,
         "Vendas com acréscimo ainda não emitem NFC-e via API."},
        {"no issuer", true, std::nullopt, 0, today,
         "Filial não sincronizada. Sincronize os dados da empresa para emitir NFC-e."},
        {"abroad", true, with([](Issuer &i) { i.countryCode = QStringLiteral("PT"); }), 0, today,
         "NFC-e disponível apenas para empresas registradas no Brasil."},
        {"changed since the sync, fiscal data complete", true,
         with([](Issuer &i) { i.syncStatus = IssuerSyncStatus::pendingUpdate; }), 0, today,
         "Sincronize os dados da filial com a nuvem antes de emitir NFC-e."},
        {"MEI with everything else in place", true, with([](Issuer &i) { i.crt = 4; }), 0, today,
         "Empresas enquadradas como MEI não emitem NFC-e no Pellacorda."},
        {"no fiscal profile", true, with([](Issuer &i) { i.isFiscal = false; }), 0, today,
         "Habilite o perfil fiscal da filial no Pellacorda Web e sincronize o Desktop."},
        {"a company without state registry", true,
         with([](Issuer &i) { i.stateRegistry = QStringLiteral(" "); }), 0, today,
         "Cadastre a Inscrição Estadual da empresa na nuvem e sincronize o Desktop."},
        {"no certificate", true, with([](Issuer &i) { i.hasCertificate = false; }), 0, today,
         "Configure o Certificado Digital A1 no Pellacorda Web e sincronize o Desktop."},
        {"certificate expiring today is still valid", true, readyIssuer(), 0, today, std::nullopt},
        {"certificate expired yesterday", true, readyIssuer(), 0, tomorrow,
         "O Certificado Digital A1 está vencido. Atualize-o no Pellacorda Web e sincronize o "
         "Desktop."},
        {"no CSC", true, with([](Issuer &i) { i.hasNfceCsc = false; }), 0, today,
         "Configure a NFC-e (CSC, série e número) na nuvem pelo Pellacorda Web e sincronize o "
         "Desktop."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The evaluation is a static function that is given its clock, so neither a service nor a
        // backend has to be set up for the rules.
        const NfceEligibility eligibility =
            NfceService::evaluateEligibility(row.connected, row.issuer, row.surcharge, row.clock);
        // Both directions matter: a refusal has to carry its reason, and a permission must not
        // carry one.
        EXPECT_EQ(eligibility.allowed, !row.reason);
        EXPECT_EQ(eligibility.reason, row.reason);
    }
}

// Folds the outcome into one string, either ok or the code name, a colon and the message, so that
// one comparison covers both. Only NfceException is caught; an exception of another type would
// leave the function and fail the test.
QString emissionRefusal(const SaleFields &fields)
{
    try {
        NfceService::validateSaleForEmission(Sale(fields));
        return QStringLiteral("ok");
    } catch (const NfceException &error) {
        return codeName(error.code()) + QStringLiteral(": ") + error.message();
    }
}

TEST(NfceService, SalesWithASurchargeOrUnlinkedProductsAreNotEmitted)
{
    EXPECT_EQ(emissionRefusal(nfceSaleFields()), "ok");
    SaleFields surcharged = nfceSaleFields();
    // The paid amount and the single payment rise to 100.01 along with the surcharge, so the sums
    // still agree and the surcharge is what remains to be refused.
    surcharged.surchargeValue = 0.01;
    surcharged.paidAmount = 100.01;
    surcharged.payments = {
        SalePayment({.id = QStringLiteral("p"), .method = PaymentMethod::pix, .value = 100.01})};
    EXPECT_EQ(emissionRefusal(surcharged),
              "validation: Vendas com acréscimo não podem emitir NFC-e via API.");
    SaleFields local = nfceSaleFields();
    local.items.clear();
    for (const char *name : {"Café", "Pão", "Leite"})
        local.items.append(
            SaleItem({.id = QString::fromUtf8(name),
                      .saleId = local.id,
                      .productId = QStringLiteral("local-") + QString::fromUtf8(name),
                      .productName = QString::fromUtf8(name),
                      .unitPrice = 10,
                      .quantity = 1,
                      .totalPrice = 10}));
    // Takes the place of Pão with a product id that the backend knows. Its price of 70 keeps the
    // total at 10 + 70 + 10 + 10 = 100 once Sal is appended.
    local.items[1] = SaleItem({.id = QStringLiteral("x"),
                               .saleId = local.id,
                               .productId = productUuid,
                               .productName = QStringLiteral("Arroz"),
                               .unitPrice = 70,
                               .quantity = 1,
                               .totalPrice = 70});
    local.items.append(SaleItem({.id = QStringLiteral("y"),
                                 .saleId = local.id,
                                 .productId = QStringLiteral("local-y"),
                                 .productName = QStringLiteral("Sal"),
                                 .unitPrice = 10,
                                 .quantity = 1,
                                 .totalPrice = 10}));
    // Three items have local ids, yet only Café and Leite are named: the list is expected to stop
    // after two products, which leaves out Sal. Arroz is passed over because it is linked.
    EXPECT_EQ(emissionRefusal(local),
              "validation: Sincronize o catálogo antes de emitir NFC-e: produto(s) ainda sem "
              "vínculo remoto (Café, Leite).");
}

// The service over the fake cloud, a real database file and the NFC-e folder; the time is set.
struct ServiceFixture : ::testing::Test
{
    QString base() const { return client.base(); }
    // Builds the sale anew from the same fields, so it relies on nfceSaleFields() giving the same
    // id each time.
    QString emittedSaleId() const { return Sale(nfceSaleFields()).id(); }

    // Emits the standard sale and then hands the record to persistRecord, because the tests that
    // follow it read the record back by sale id. A failed emission throws out of awaitTask before
    // anything is handed over.
    NfceRecord emitted()
    {
        NfceRecord record = fixtures::awaitTask(service.emitForSale(
            QStringLiteral("access-1"), base(), std::nullopt, Sale(nfceSaleFields())));
        service.persistRecord(record);
        return record;
    }

    // The order of these members matters. The repository takes the database's service, the file
    // storage takes the viewer, and the service takes all of them, so each one is built before its
    // user and destroyed after it.
    NfceClientFixture client;
    fixtures::TestDatabase database;
    SqliteNfceRepository records{database.service()};
    fixtures::RecordingPdfViewer viewer;
    NfceFileStorage files{viewer};
    TimePoint now = at("2026-12-27T12:10:00");
    // The lambda holds the fixture's address and reads the member when the service asks for the
    // time, so assigning to now moves the clock for the next call without building a new service.
    NfceService service{client.source, records, files, [this] { return now; }};
};

// Needs just one entry of this level from the NFCE source whose message contains the part. The log
// is shared through one instance, so callers clear it first; otherwise an entry left by earlier
// work could satisfy the search.
bool logged(AppLogLevel level, const QString &part)
{
    const auto &entries = AppLogger::instance().entries();
    return std::any_of(entries.cbegin(), entries.cend(), [&](const AppLogEntry &entry) {
        return entry.level == level && entry.source == QStringLiteral("NFCE") &&
               entry.message.contains(part);
    });
}

TEST_F(ServiceFixture, OnlyAnAuthorisedNfceBecomesARecord)
{
    AppLogger::instance().clearEntries();
    const NfceRecord record = emitted();
    EXPECT_EQ(record.saleId(), emittedSaleId());
    EXPECT_EQ(record.number(), 123);
    // The time comes from the backend's answer and not from the service's own clock, which the
    // fixture sets to 12:10. The cancellation window is counted from this value.
    EXPECT_EQ(record.issuedAt(), at("2026-12-27T12:00:00Z"));
    EXPECT_TRUE(logged(AppLogLevel::info, QStringLiteral("NFC-e #123 (série 1) autorizada")));

    // Without this, the info entry of the first emission would still be there and the final check
    // for its absence would fail.
    AppLogger::instance().clearEntries();
    // The backend answers 201 with a complete NFC-e whose status is 3. An HTTP success is
    // therefore not enough: the status inside the object decides, and the caller gets an exception
    // instead of a record.
    client.backend.on(
        QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
        fixtures::FakeResponse::json(
            201, {{"id", "s-2"},
                  {"nfce", {{"id", "n-2"}, {"key", "3525999"}, {"number", 124}, {"status", 3}}}}));
    EXPECT_EQ(
        outcomeOf(service.emitForSale(QStringLiteral("access-1"), base(), std::nullopt,
                                      Sale(nfceSaleFields()))),
        "unknown: A NFC-e não foi autorizada pela SEFAZ (situação 3). Verifique no Pellacorda "
        "Web antes de tentar novamente.");
    // The message shown to the user has no access key and no record is returned, so the log is
    // where the key must be found for tracing the document.
    EXPECT_TRUE(logged(AppLogLevel::warning, QStringLiteral("3525999")));
    EXPECT_FALSE(logged(AppLogLevel::info, QStringLiteral("autorizada")));
}

// A one-page PDF made here, as the backend's DANFE.
QByteArray testPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter sit in an inner block because the PDF is complete only after both
        // are destroyed; reading the buffer earlier would give a truncated file. The painter goes
        // first, as it was declared last and draws on the writer.
        QPdfWriter writer(&buffer);
        // The title is looked for in the output of pdfinfo, which ties the saved file to this
        // document.
        writer.setTitle(QStringLiteral("DANFE NFC-e"));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("DANFE"));
    }
    return buffer.data();
}

TEST_F(ServiceFixture, TheDanfeIsSavedExactlyAsSentAndReusedWhileItsFileExists)
{
    const NfceRecord record = emitted();
    const QByteArray pdf = testPdf();
    QString wrapped = QString::fromLatin1(pdf.toBase64());
    // Breaks the Base64 text into lines of 76 characters. The step is 78 because every insertion
    // adds two characters: the first break goes in at 76, the second line begins at 78 and the
    // next break goes in at 154. The size is read again on each pass since the text grows.
    for (qsizetype at = 76; at < wrapped.size(); at += 78)
        wrapped.insert(at, QStringLiteral("\r\n"));
    // The lambda refers to the local text, which therefore has to outlive both downloads. The data
    // URL prefix and the line breaks must be removed before decoding, and the null XML must not
    // lead to an XML path.
    client.cloud.documentsOf = [&wrapped](const QString &) {
        return Json{{"pdf", ("data:application/pdf;base64," + wrapped).toStdString()},
                    {"xml", nullptr}};
    };

    const NfceDownloadResult first = fixtures::awaitTask(
        service.downloadAndOpenDanfe(QStringLiteral("access-1"), base(), std::nullopt, record));
    QFile saved(first.pdfPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);
    QProcess pdfinfo;
    // pdfinfo is an external program that must be on the path. If it cannot be started,
    // waitForFinished returns false and the test ends there.
    pdfinfo.start(QStringLiteral("pdfinfo"), {first.pdfPath});
    ASSERT_TRUE(pdfinfo.waitForFinished(10000));
    EXPECT_EQ(pdfinfo.exitCode(), 0);
    EXPECT_TRUE(pdfinfo.readAllStandardOutput().contains("DANFE NFC-e"));
    EXPECT_FALSE(first.notOpened);
    EXPECT_EQ(viewer.opened, QStringList{first.pdfPath});
    EXPECT_EQ(records.getBySaleId(record.saleId())->pdfPath(), first.pdfPath);
    EXPECT_FALSE(records.getBySaleId(record.saleId())->xmlPath());

    // From here on any request would show up. The second call gets the stored record, whose path
    // leads to an existing file, so the PDF has to be opened without asking the backend. The
    // viewer now fails, which must be reported through notOpened with the path still filled in,
    // not as an exception.
    client.backend.clearRequests();
    viewer.fails = true;
    const NfceDownloadResult again = fixtures::awaitTask(service.downloadAndOpenDanfe(
        QStringLiteral("access-1"), base(), std::nullopt, *records.getBySaleId(record.saleId())));
    EXPECT_TRUE(client.backend.requests().empty());
    EXPECT_TRUE(again.notOpened);
    EXPECT_EQ(again.pdfPath, first.pdfPath);
}

TEST_F(ServiceFixture, ABadDownloadKeepsTheEarlierFilesAndPaths)
{
    const NfceRecord record = emitted();
    const NfceDownloadResult first = fixtures::awaitTask(
        service.downloadAndOpenDanfe(QStringLiteral("access-1"), base(), std::nullopt, record));
    // Only the PDF is removed, which forces a new download while the earlier XML is still there to
    // be damaged.
    QFile::remove(first.pdfPath);
    const QString xmlPath = *first.record.xmlPath();
    QFile xml(xmlPath);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray earlierXml = xml.readAll();
    // Closed so that the same QFile can be opened again after the failed download, as a file that
    // is already open refuses a second open.
    xml.close();

    // The first text is valid Base64 and the second is not, since an asterisk lies outside the
    // alphabet. One unreadable document has to fail the download with a FormatError, leaving the
    // XML on disk and the stored path as they were.
    client.cloud.documentsOf = [](const QString &) {
        return Json{{"pdf", "JVBERi0xLjQK"}, {"xml", "not*base64"}};
    };
    EXPECT_THROW(fixtures::awaitTask(service.downloadAndOpenDanfe(
                     QStringLiteral("access-1"), base(), std::nullopt, first.record)),
                 FormatError);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll(), earlierXml);
    EXPECT_EQ(records.getBySaleId(record.saleId())->xmlPath(), xmlPath);
}

TEST_F(ServiceFixture, TheXmlIsDownloadedAgainWhenItsFileIsGoneKeepingTheStoredPdf)
{
    const NfceRecord record = emitted();
    const NfceDownloadResult danfe = fixtures::awaitTask(
        service.downloadAndOpenDanfe(QStringLiteral("access-1"), base(), std::nullopt, record));
    // Taken from the repository and not from the download's result, so the calls below rest on the
    // paths that were really stored.
    const NfceRecord stored = *records.getBySaleId(record.saleId());
    EXPECT_EQ(fixtures::awaitTask(
                  service.downloadXml(QStringLiteral("access-1"), base(), std::nullopt, stored)),
              *stored.xmlPath());
    // The DANFE download already brought the XML, so the count stays at the one request it made:
    // an existing file is returned without asking again.
    EXPECT_EQ(client.backend.requestsTo(QStringLiteral("/api/v1/nfe/download/")).size(), 1u);

    QFile::remove(*stored.xmlPath());
    // This answer brings a different PDF along with the XML. Only the missing XML may be written;
    // replacing the PDF as well would change a file that the user already has.
    client.cloud.documentsOf = [](const QString &) {
        return Json{{"pdf", QByteArray("other pdf").toBase64().toStdString()},
                    {"xml", QByteArray("<nfeProc/>").toBase64().toStdString()}};
    };
    const QString path = fixtures::awaitTask(
        service.downloadXml(QStringLiteral("access-1"), base(), std::nullopt, stored));
    EXPECT_EQ(path, *stored.xmlPath());
    EXPECT_EQ(records.getBySaleId(record.saleId())->pdfPath(), danfe.pdfPath);
    QFile pdf(danfe.pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_NE(pdf.readAll(), QByteArray("other pdf"));

    // The XML file is removed once more and the answer now holds only a PDF, so there is nothing
    // to fall back on and the call must fail.
    client.cloud.documentsOf = [](const QString &) { return Json{{"pdf", "JVBERg=="}}; };
    QFile::remove(path);
    EXPECT_EQ(outcomeOf(service.downloadXml(QStringLiteral("access-1"), base(), std::nullopt,
                                            *records.getBySaleId(record.saleId()))),
              "unknown: XML da NFC-e não retornado pela API.");
}

TEST_F(ServiceFixture, CancellationIsCheckedHereBeforeAnythingIsSent)
{
    const NfceRecord record = emitted(); // issued at 12:00:00 UTC by the fake
    const QString justification = QStringLiteral("Cliente desistiu da compra");
    struct Row
    {
        const char *name;
        QString saleId;
        QString justification;
        const char *now;
        QString expected;
    };
    // The blank-padded justification has 18 characters as given, above the minimum of 15, so it is
    // refused only if it is trimmed before it is counted. With issue at 12:00:00 the window ends
    // at 12:30:00, and the last row lies 0.000001 seconds beyond it.
    const Row rows[] = {
        {"no NFC-e", QStringLiteral("sale-x"), justification, "2026-12-27T12:10:00Z",
         "validation: Esta venda não possui NFC-e vinculada."},
        {"14 characters within blanks", record.saleId(), QStringLiteral("   Erro digitac   "),
         "2026-12-27T12:10:00Z",
         "validation: A justificativa de cancelamento da NFC-e deve ter no mínimo 15 caracteres."},
        {"one microsecond past the window", record.saleId(), justification,
         "2026-12-27T12:30:00.000001Z",
         "cancelWindowExpired: Prazo legal de 30 minutos para cancelamento da NFC-e expirado."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        now = at(row.now);
        // Removes the requests of the emission and of earlier rows, so the empty list below speaks
        // for this row alone.
        client.backend.clearRequests();
        EXPECT_EQ(outcomeOf(service.cancelForSale(QStringLiteral("access-1"), base(), std::nullopt,
                                                  row.justification, row.saleId)),
                  row.expected);
        EXPECT_TRUE(client.backend.requests().empty());
    }

    // Exactly 30 minutes after issue still counts as inside the window; together with the row one
    // microsecond later this fixes the limit as inclusive.
    now = at("2026-12-27T12:30:00Z");
    const NfceRecord cancelled = fixtures::awaitTask(
        service.cancelForSale(QStringLiteral("access-1"), base(), std::nullopt,
                              QStringLiteral("  ") + justification, record.saleId()));
    EXPECT_EQ(client.backend.requestLines(),
              QStringList{QStringLiteral("POST /api/v1/nfce/") + record.id() + "/cancel/"});
    EXPECT_EQ(cancelled.status(), NfceStatus::cancelled);
    // The call was given two leading blanks, and the record must hold the trimmed text.
    EXPECT_EQ(cancelled.cancelJustification(), justification);
    EXPECT_TRUE(cancelled.xmlCancellationUrl());
    EXPECT_EQ(records.getBySaleId(record.saleId()), cancelled);
    // The clock still stands on the last permitted moment, so this refusal comes from the stored
    // status and not from the window.
    EXPECT_EQ(outcomeOf(service.cancelForSale(QStringLiteral("access-1"), base(), std::nullopt,
                                              justification, record.saleId())),
              "validation: Esta NFC-e já foi cancelada.");
}

TEST_F(ServiceFixture, ABackendRefusalLeavesTheRecordAuthorised)
{
    const NfceRecord record = emitted();
    // The cancel route contains the record's id, so the fault can be set only after the emission.
    client.cloud.setFault(QStringLiteral("POST"),
                          QStringLiteral("/api/v1/nfce/") + record.id() + "/cancel/",
                          {.status = 500});
    EXPECT_EQ(outcomeOf(service.cancelForSale(QStringLiteral("access-1"), base(), std::nullopt,
                                              QStringLiteral("Cliente desistiu da compra"),
                                              record.saleId())),
              "unknown: fault");
    // The local record may change only after the backend has confirmed. Otherwise it would show a
    // cancelled NFC-e that is still in force, and a second attempt would be refused as already
    // cancelled.
    EXPECT_EQ(records.getBySaleId(record.saleId())->status(), NfceStatus::authorized);
}

} // namespace
} // namespace pellacorda
