/*
 * Exercises the issuer form from the operator's input to the stored row: validation, saving, the
 * cloud step, and the postal-code and company lookups that fill fields while the operator may
 * still be typing. FormFixture opens the form in a dialog, enters text as edits or key presses,
 * and awaits submit() or lookupCompany() before reading the database, the issuer state or the
 * request log. MandatoryFixture builds the embedded form with a session instead. Many tests are
 * tables whose rows each get a new fixture, so no row sees another's data. Lookup tests delay the
 * answer and act during the delay, so that order of steps has to be kept.
 */
#include "features/issuer/ui/issuer_form_dialog.h"

#include "core/network/postal_code_lookup.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/error_banner.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/infrastructure/api_company_lookup.h"
#include "support/dialog_outcome.h"
#include "support/fake_branch_cloud.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;
using fixtures::awaitTask;
using fixtures::FakeResponse;
using Json = nlohmann::ordered_json;

// Ends in the fourteen bare digits. Tests that enter 11.222.333/0001-81 still expect this path, so
// the punctuation has to be dropped before the request.
const QString cnpjPath = QStringLiteral("/api/cnpj/v1/11222333000181");
// Holds eight digits and no dash, whichever way the postal code was typed.
const QString belemPath = QStringLiteral("/ws/66010000/json/");

// The state comes in lower case on purpose for the check: the form has to show PA for the pa
// received here.
const Json belem = {{"cep", "66010-000"},
                    {"logradouro", "Rua Senador Manoel Barata"},
                    {"bairro", "Campina"},
                    {"localidade", "Belém"},
                    {"uf", "pa"}};

// Delays an answer so that a test can act while the lookup is still running. The default of 400 ms
// has to stay below the 2 s timeouts of the lookups and below the 600 and 700 ms the tests wait,
// or those tests would check the fields too early.
FakeResponse late(FakeResponse response, std::chrono::milliseconds delay = 400ms)
{
    response.delay = delay;
    return response;
}

// The form over the real issuer state and sync on a database file, with the fake backend standing
// in for the backend, the postal-code service and the company registry (one TLS server on
// loopback, told apart by their paths).
struct FormFixture : fixtures::SyncFixture
{
    // The form takes its services from the tree, so they are all registered before open() builds
    // one.
    FormFixture()
    {
        tree.addValue(issuerState);
        tree.addValue(provider());
        tree.addValue(issuerCloud());
        tree.addValue(postalCodes);
    }

    // Builds a new dialog in place of any earlier one, so references from a former call become
    // invalid. The clock in the options is always overwritten with the fixture's, which lets a
    // test move time by changing now.
    IssuerForm &open(IssuerFormOptions options = {})
    {
        options.clock = [this] { return now; };
        dialog = std::make_unique<IssuerFormDialog>(tree, std::move(options), host.get());
        dialog->show();
        QApplication::processEvents();
        return *dialog->form();
    }

    IssuerForm &form() { return *dialog->form(); }

    // An unknown name fails the test and reports the key, but null is still returned. The helpers
    // below dereference the result, so they need the name of a widget that exists.
    template <class T = QLineEdit> T *find(const char *key)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    // Sets a field's text as one edit of the operator (a paste).
    void set(const char *key, const QString &text)
    {
        // Inserting over the selection counts as an edit of the field, while setText() does not
        // emit textEdited. Tests about what the operator changed during a lookup depend on that
        // difference. An empty text clears the field.
        QLineEdit *field = find(key);
        field->selectAll();
        field->insert(text);
    }

    // Types a text key by key at the end of a field.
    void type(const char *key, const QString &text)
    {
        // The cursor goes to the end without a selection, so the keys add to the text already
        // there. A backspace character works as the Backspace key and removes the last character.
        QLineEdit *field = find(key);
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, text);
    }

    QString text(const char *key) { return find(key)->text(); }
    QString banner() { return find<ErrorBanner>("issuer_error_banner")->message(); }
    // Turns a field's name into that of its error label: issuer_name_field loses the six
    // characters of _field and becomes issuer_name_error. The key must therefore end in _field. A
    // hidden label gives an empty string, like a field without an error.
    QString errorUnder(const char *key)
    {
        QLabel *error = find<QLabel>(
            (QString::fromLatin1(key).chopped(QStringLiteral("_field").size()) + "_error")
                .toLatin1()
                .constData());
        return error && !error->isHidden() ? error->text() : QString();
    }

    // Qt emits activated only when the user picks an entry, not for setCurrentIndex(), so the
    // signal is sent by hand to make this count as a choice. The code has to be one the list
    // holds.
    void chooseCountry(const QString &code)
    {
        auto *countries = find<QComboBox>("issuer_country_dropdown");
        countries->setCurrentIndex(countries->findData(code));
        Q_EMIT countries->activated(countries->currentIndex());
    }

    // A Brazilian company whose fields all pass their rules.
    void fillCompany()
    {
        set("issuer_name_field", QStringLiteral("Loja da Ana Ltda"));
        set("issuer_doc_field", QStringLiteral("11222333000181"));
        set("issuer_phone_field", QStringLiteral("91999998888"));
        set("issuer_email_field", QStringLiteral("ana@loja.com.br"));
        // Set rather than typed: no postal-code lookup is left running when the test ends.
        find("issuer_cep_field")->setText(QStringLiteral("66010-000"));
        set("issuer_city_field", QStringLiteral("Belém"));
        set("issuer_uf_field", QStringLiteral("PA"));
        set("issuer_street_field", QStringLiteral("Rua A"));
        set("issuer_number_field", QStringLiteral("10"));
        set("issuer_district_field", QStringLiteral("Centro"));
    }

    // Calls submit() directly so that its task can be awaited. When this returns, the validation,
    // the local save and any cloud step are over.
    void save() { awaitTask(form().submit()); }

    // Returns as soon as the condition holds and gives up after five seconds; the event loop keeps
    // running meanwhile.
    bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }

    // Reads the repository and not the issuer state, because one of the tests needs a row that is
    // stored but not yet published.
    QList<Issuer> stored() { return issuers.getAllIssuers(); }

    std::vector<fixtures::RecordedRequest> requestsTo(const QString &path) const
    {
        return backend.requestsTo(path);
    }

    // Built with the fixture, so a route that a test adds later for the same path is the newer one
    // and answers in its place.
    fixtures::FakeBranchCloud branchCloud{backend, cloud};
    // The timeout leaves ample room for an answer delayed by late(), which must arrive and not
    // count as a failure.
    PostalCodeLookup postalCodes{backend.baseUrl(), 2s};
    // The base URL and token are passed as functions because tests sign in after this member is
    // built. The public registry lookup is pointed at the same fake server. The last argument
    // gives the state the same clock as the form.
    IssuerProvider issuerState{
        operatorSession.session,
        std::make_unique<ApiCompanyLookup>([this] { return provider().config().baseUrl(); },
                                           [this] { return provider().config().authToken(); },
                                           BrasilApiCompanyLookup(backend.baseUrl(), 2s),
                                           2s),
        issuers, [this] { return now; }};
    ProviderTree tree;
    // Parent of the dialog, and declared before it. The dialog is therefore destroyed first and
    // leaves its parent's list of children, so it is not deleted a second time.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    std::unique_ptr<IssuerFormDialog> dialog;
};

// A stored issuer with a value in nearly every field, so that an edit which loses one of them
// shows up. The regime is 3 and not the 1 that a new issuer gets, which makes a fall back to the
// default visible.
Issuer storedCompany(const QString &syncStatus = IssuerSyncStatus::localOnly)
{
    Issuer issuer;
    issuer.id = QStringLiteral("issuer-1");
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.fancyName = QStringLiteral("Loja da Ana");
    issuer.document = QStringLiteral("11222333000181");
    issuer.stateRegistry = QStringLiteral("ISENTO");
    issuer.municipalRegistry = QStringLiteral("778899");
    issuer.mainCnae = QStringLiteral("4711302");
    issuer.crt = 3;
    issuer.aliquotaCredito = 2.5;
    issuer.phoneNumber = QStringLiteral("91999998888");
    issuer.email = QStringLiteral("ana@loja.com.br");
    issuer.address = {.street = QStringLiteral("Rua A"),
                      .streetNumber = QStringLiteral("10"),
                      .district = QStringLiteral("Centro"),
                      .postalCode = QStringLiteral("66010000"),
                      .city = QStringLiteral("Belém"),
                      .state = QStringLiteral("PA"),
                      .cityLocationId = QStringLiteral("city-1501402"),
                      .stateLocationId = QStringLiteral("st-15")};
    // Decides what a save turns the row into: a local issuer becomes pendingSync and a synced one
    // pendingUpdate.
    issuer.syncStatus = syncStatus;
    issuer.hasCertificate = true;
    issuer.nfceNumber = 41;
    issuer.createdAt = std::chrono::sys_days{std::chrono::year{2025} / 1 / 2};
    issuer.updatedAt = issuer.createdAt;
    return issuer;
}

// The street arrives in two parts, RUA and SENADOR MANOEL BARATA, which the form has to show as
// one text. The telephone 9132220000 has to appear as (91) 3222-0000.
const Json registryAnswer = {{"cnpj", "11222333000181"},
                             {"razao_social", "LOJA DA ANA LTDA"},
                             {"nome_fantasia", "LOJA DA ANA"},
                             {"descricao_tipo_de_logradouro", "RUA"},
                             {"logradouro", "SENADOR MANOEL BARATA"},
                             {"numero", "100"},
                             {"complemento", "SALA 2"},
                             {"bairro", "CAMPINA"},
                             {"cep", "66010000"},
                             {"municipio", "BELEM"},
                             {"uf", "PA"},
                             {"ddd_telefone_1", "9132220000"},
                             {"email", "contato@lojadaana.com.br"}};

TEST(IssuerFormDialogTest, SavesTheIssuerTheFieldsDescribe)
{
    // enter fills the open form, then the issuer is saved, and check receives the one row that was
    // stored.
    struct Row
    {
        const char *name;
        std::function<void(FormFixture &)> enter;
        std::function<void(const Issuer &)> check;
    };
    // 59 letters, a space and 10 more letters make 70 characters. The first 60 end in the space,
    // and trimming it leaves the 59 letters the row expects, so a save that cut without trimming
    // would fail.
    const QString seventy = QString(59, u'A') + u' ' + QString(10, u'B');
    const Row rows[] = {
        {"a company in the United States",
         [](FormFixture &f) {
             // The country is chosen first because the rules for the other fields depend on it. No
             // number, district or state is entered, and the save still has to succeed.
             f.chooseCountry(QStringLiteral("US"));
             f.set("issuer_name_field", QStringLiteral("Acme Inc"));
             // The surrounding spaces have to be gone from the stored document. The postal code
             // below is entered the same way.
             f.set("issuer_doc_field", QStringLiteral(" 987654321 "));
             f.set("issuer_phone_field", QStringLiteral("+1 555 000 0000"));
             f.set("issuer_email_field", QStringLiteral("ops@acme.com"));
             f.set("issuer_cep_field", QStringLiteral(" 73301 "));
             f.set("issuer_city_field", QStringLiteral("Austin"));
             f.set("issuer_street_field", QStringLiteral("1 Main St"));
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.countryCode, QStringLiteral("US"));
             EXPECT_EQ(issuer.currencyCode, QStringLiteral("USD"));
             EXPECT_EQ(issuer.personType, IssuerPersonType::pj);
             EXPECT_EQ(issuer.crt, 1);
             // Outside Brazil the registration is absent, not ISENTO, which only stands for a
             // Brazilian issuer without a number.
             EXPECT_EQ(issuer.stateRegistry, std::nullopt);
             EXPECT_EQ(issuer.municipalRegistry, std::nullopt);
             EXPECT_EQ(issuer.document, QStringLiteral("987654321"));
             EXPECT_EQ(issuer.address.postalCode, QStringLiteral("73301"));
             // State and street number are plain strings, so fields left blank are stored as empty
             // text and not as a missing value.
             EXPECT_EQ(issuer.address.state, QString());
             EXPECT_EQ(issuer.address.streetNumber, QString());
             // The spaces go and the leading plus stays: +1 555 000 0000 becomes +15550000000.
             EXPECT_EQ(issuer.phoneNumber, QStringLiteral("+15550000000"));
         }},
        {"a Brazilian company, exempt in lower case, the postal code with its dash",
         [](FormFixture &f) {
             f.fillCompany();
             // Has to be both trimmed and put in upper case to be recognised as ISENTO.
             f.set("issuer_ie_field", QStringLiteral(" isento "));
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.stateRegistry, QStringLiteral("ISENTO"));
             EXPECT_EQ(issuer.address.postalCode, QStringLiteral("66010000"));
             EXPECT_EQ(issuer.document, QStringLiteral("11222333000181"));
             EXPECT_EQ(issuer.currencyCode, QStringLiteral("BRL"));
             EXPECT_EQ(issuer.phoneNumber, QStringLiteral("91999998888"));
             // No trade name was entered, so the company's name is stored in its place.
             EXPECT_EQ(issuer.fancyName, QStringLiteral("Loja da Ana Ltda"));
             // There is no cloud session in this test, so the new issuer stays waiting for its
             // first upload.
             EXPECT_EQ(issuer.syncStatus, IssuerSyncStatus::pendingSync);
         }},
        {"an empty state registration of a company is exempt",
         [](FormFixture &f) {
             f.fillCompany();
             f.set("issuer_ie_field", QString());
         },
         [](const Issuer &issuer) { EXPECT_EQ(issuer.stateRegistry, QStringLiteral("ISENTO")); }},
        {"a digits-only state registration and the tax regime",
         [](FormFixture &f) {
             f.fillCompany();
             f.set("issuer_ie_field", QStringLiteral("152487963"));
             auto *crt = f.find<QComboBox>("issuer_crt_dropdown");
             // The entries start at index 0 and the regimes at 1, so index 3 is stored as regime
             // 4. The signal below makes the change count as the operator's choice.
             crt->setCurrentIndex(3);
             Q_EMIT crt->activated(3);
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.stateRegistry, QStringLiteral("152487963"));
             EXPECT_EQ(issuer.crt, 4);
         }},
        {"a trade name of 70 characters keeps its first 60, trimmed",
         [seventy](FormFixture &f) {
             f.fillCompany();
             // The field takes 60; the registry or a stored issuer may hand it more.
             f.find("issuer_fancy_name_field")->setText(seventy);
         },
         [](const Issuer &issuer) { EXPECT_EQ(issuer.fancyName, QString(59, u'A')); }},
        {"a new person in Brazil is exempt",
         [](FormFixture &f) {
             f.fillCompany();
             // fillCompany() left a CNPJ in the document field. The type is switched first, so the
             // eleven digits entered next are judged as a CPF.
             f.find<QPushButton>("issuer_person_type_pf")->click();
             f.set("issuer_doc_field", QStringLiteral("12345678909"));
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.personType, IssuerPersonType::pf);
             EXPECT_EQ(issuer.document, QStringLiteral("12345678909"));
             EXPECT_EQ(issuer.stateRegistry, QStringLiteral("ISENTO"));
         }},
        {"another country pays in dollars",
         [](FormFixture &f) {
             // A catch-all country code without a currency of its own, hence the dollars. Neither
             // a document nor a postal code is needed to save.
             f.chooseCountry(QStringLiteral("INTL"));
             f.set("issuer_name_field", QStringLiteral("World Shop"));
             f.set("issuer_phone_field", QStringLiteral("+44 20 7946 0000"));
             f.set("issuer_email_field", QStringLiteral("a@b.co"));
             f.set("issuer_city_field", QStringLiteral("London"));
             f.set("issuer_street_field", QStringLiteral("Baker St"));
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.currencyCode, QStringLiteral("USD"));
             EXPECT_EQ(issuer.countryCode, QStringLiteral("INTL"));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row starts with no issuers, so the single stored row checked
        // below is the one this row saved.
        FormFixture fixture;
        fixture.open({.userEmail = QStringLiteral("dona@loja.com.br")});
        row.enter(fixture);
        fixture.save();
        EXPECT_EQ(fixture.banner(), QString());
        const QList<Issuer> stored = fixture.stored();
        ASSERT_EQ(stored.size(), 1);
        row.check(stored[0]);
        EXPECT_TRUE(stored[0].isActive);
        // The save itself makes the issuer the active one in the state; the test does not load it
        // again.
        EXPECT_EQ(fixture.issuerState.activeIssuer()->id, stored[0].id);
        EXPECT_EQ(fixture.dialog->result(), QDialog::Accepted);
    }
}

TEST(IssuerFormDialogTest, EditingKeepsWhatNoFieldShowsAndFollowsTheLocation)
{
    struct Row
    {
        const char *name;
        QString storedStatus;
        std::function<void(FormFixture &)> edit;
        std::function<void(const Issuer &)> check;
        // Comes last and has a default, so the rows about a Brazilian issuer can leave it out.
        QString country = QStringLiteral("BR");
    };
    const Row rows[] = {
        {"a local issuer is still to be created", IssuerSyncStatus::localOnly, [](FormFixture &) {},
         [](const Issuer &issuer) {
             // Nothing was edited, yet the save changes the status. An issuer that was never
             // uploaded has to be created on the backend, not updated.
             EXPECT_EQ(issuer.syncStatus, IssuerSyncStatus::pendingSync);
             // The city and state texts are unchanged, so the ids the backend uses for them stay
             // valid.
             EXPECT_EQ(issuer.address.cityLocationId, QStringLiteral("city-1501402"));
             EXPECT_EQ(issuer.address.stateLocationId, QStringLiteral("st-15"));
         }},
        {"a synced issuer waits to be updated", IssuerSyncStatus::synced, [](FormFixture &) {},
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.syncStatus, IssuerSyncStatus::pendingUpdate);
             EXPECT_EQ(issuer.municipalRegistry, QStringLiteral("778899"));
             EXPECT_EQ(issuer.mainCnae, QStringLiteral("4711302"));
             // These values came with the stored issuer. A save that built the issuer from scratch
             // would reset the regime to 1 and lose the credit rate.
             EXPECT_EQ(issuer.crt, 3);
             EXPECT_EQ(issuer.aliquotaCredito, 2.5);
             EXPECT_EQ(issuer.createdAt, storedCompany().createdAt);
             // The fiscal snapshot is the backend's to give again.
             EXPECT_FALSE(issuer.hasCertificate);
             EXPECT_EQ(issuer.nfceNumber, std::nullopt);
         }},
        {"only the letter case of the city changed", IssuerSyncStatus::synced,
         [](FormFixture &f) { f.set("issuer_city_field", QStringLiteral("BELÉM")); },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.address.cityLocationId, QStringLiteral("city-1501402"));
         }},
        {"another city", IssuerSyncStatus::synced,
         [](FormFixture &f) { f.set("issuer_city_field", QStringLiteral("Ananindeua")); },
         [](const Issuer &issuer) {
             // Keeping the old id would send the new city's name together with the former city's
             // location. The state did not change, so its id stays.
             EXPECT_EQ(issuer.address.cityLocationId, std::nullopt);
             EXPECT_EQ(issuer.address.stateLocationId, QStringLiteral("st-15"));
         }},
        {"another state", IssuerSyncStatus::synced,
         [](FormFixture &f) { f.set("issuer_uf_field", QStringLiteral("AM")); },
         [](const Issuer &issuer) {
             // A city id belongs to a city of the former state, so changing the state drops both
             // ids even though the city text is the same.
             EXPECT_EQ(issuer.address.cityLocationId, std::nullopt);
             EXPECT_EQ(issuer.address.stateLocationId, std::nullopt);
         }},
        {"a country the list does not offer still shows and saves", IssuerSyncStatus::synced,
         [](FormFixture &f) {
             // This row edits nothing and uses the step to check the open form: the stored country
             // must be selected although the list does not normally have it.
             EXPECT_EQ(f.find<QComboBox>("issuer_country_dropdown")->currentData(),
                       QStringLiteral("AR"));
         },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.countryCode, QStringLiteral("AR"));
             EXPECT_EQ(issuer.currencyCode, QStringLiteral("ARS"));
         },
         QStringLiteral("AR")},
        {"another country keeps the stored currency", IssuerSyncStatus::synced,
         [](FormFixture &f) { f.chooseCountry(QStringLiteral("PT")); },
         [](const Issuer &issuer) {
             EXPECT_EQ(issuer.countryCode, QStringLiteral("PT"));
             // Only a new issuer takes its currency from the country. A stored one keeps BRL after
             // the move to PT, while the state registration is dropped because it has no meaning
             // there.
             EXPECT_EQ(issuer.currencyCode, QStringLiteral("BRL"));
             EXPECT_EQ(issuer.stateRegistry, std::nullopt);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        Issuer issuer = storedCompany(row.storedStatus);
        // A foreign issuer also gets a matching currency and an international telephone number, so
        // the stored row is consistent before it is opened.
        if (row.country != QLatin1String("BR")) {
            issuer.countryCode = row.country;
            issuer.currencyCode = QStringLiteral("ARS");
            issuer.phoneNumber = QStringLiteral("+541143210000");
        }
        fixture.issuers.saveIssuer(issuer);
        // The state is loaded before the form opens, so the issuer being edited is also the one
        // the state knows.
        awaitTask(fixture.issuerState.load());
        fixture.open({.issuer = issuer});
        // The stored values are bare digits, and the form shows them punctuated. A foreign
        // issuer's telephone and document are left out of this check.
        if (row.country == QLatin1String("BR")) {
            EXPECT_EQ(fixture.text("issuer_doc_field"), QStringLiteral("11.222.333/0001-81"));
            EXPECT_EQ(fixture.text("issuer_phone_field"), QStringLiteral("(91) 99999-8888"));
        }
        row.edit(fixture);
        fixture.save();
        EXPECT_EQ(fixture.banner(), QString());
        const QList<Issuer> stored = fixture.stored();
        ASSERT_EQ(stored.size(), 1);
        // Together with the count of one, this shows that the save updated the row and did not add
        // a second issuer.
        EXPECT_EQ(stored[0].id, QStringLiteral("issuer-1"));
        row.check(stored[0]);
    }
}

TEST(IssuerFormDialogTest, RulesStopTheSaveUnderTheirFieldsOrInTheBanner)
{
    struct Row
    {
        const char *name;
        std::function<void(FormFixture &)> enter;
        const char *field; // none: the banner tells
        QString message;
    };
    // Each row breaks one field of a valid company, so only one rule can stop the save. The CNPJ,
    // for example, ends in 80 instead of 81, which keeps its length and spoils the last check
    // digit.
    const Row rows[] = {
        {"a blank name", [](FormFixture &f) { f.set("issuer_name_field", QStringLiteral("  ")); },
         "issuer_name_field", QStringLiteral("Campo obrigatório")},
        {"an invalid CNPJ",
         [](FormFixture &f) { f.set("issuer_doc_field", QStringLiteral("11222333000180")); },
         "issuer_doc_field",
         QStringLiteral("CNPJ inválido. Confira os 14 caracteres e os dígitos verificadores.")},
        {"a short phone",
         [](FormFixture &f) { f.set("issuer_phone_field", QStringLiteral("9199")); },
         "issuer_phone_field", QStringLiteral("Informe 10 ou 11 números com DDD.")},
        {"an e-mail without a full stop",
         [](FormFixture &f) { f.set("issuer_email_field", QStringLiteral("ana@loja")); },
         "issuer_email_field", QStringLiteral("Informe um email válido")},
        {"a postal code of seven digits",
         [](FormFixture &f) { f.set("issuer_cep_field", QStringLiteral("6601000")); },
         "issuer_cep_field", QStringLiteral("CEP deve ter 8 dígitos")},
        {"a one-letter state",
         [](FormFixture &f) { f.set("issuer_uf_field", QStringLiteral("P")); }, "issuer_uf_field",
         QStringLiteral("UF inválida")},
        {"a blank district", [](FormFixture &f) { f.set("issuer_district_field", QString()); },
         "issuer_district_field", QStringLiteral("Campo obrigatório")},
        {"a foreign phone of five digits",
         [](FormFixture &f) {
             f.chooseCountry(QStringLiteral("MX"));
             f.set("issuer_phone_field", QStringLiteral("55512"));
         },
         "issuer_phone_field", QStringLiteral("Informe um telefone válido.")},
        {"a state registration with dots",
         [](FormFixture &f) { f.set("issuer_ie_field", QStringLiteral("12.345")); }, nullptr,
         QStringLiteral("Inscrição Estadual deve conter apenas números ou ISENTO.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        fixture.open();
        // The valid values go in first and the row's bad one after them; in the other order
        // fillCompany() would repair it.
        fixture.fillCompany();
        row.enter(fixture);
        fixture.save();
        if (row.field)
            EXPECT_EQ(fixture.errorUnder(row.field), row.message);
        else
            EXPECT_EQ(fixture.banner(), row.message);
        // A refused save has to leave nothing behind in the database, and the form has to stay
        // open and usable so the operator can correct it.
        EXPECT_TRUE(fixture.stored().isEmpty());
        EXPECT_FALSE(fixture.form().isSaving());
        EXPECT_TRUE(fixture.dialog->isVisible());
    }

    // Abroad the Brazilian rules do not apply: no number, district, state or document needed.
    FormFixture fixture;
    fixture.open();
    fixture.fillCompany();
    // The country changes after the Brazilian values are in, so the rules have to switch on a form
    // that is already filled.
    fixture.chooseCountry(QStringLiteral("US"));
    for (const char *key :
         {"issuer_doc_field", "issuer_number_field", "issuer_district_field", "issuer_uf_field"})
        fixture.set(key, QString());
    fixture.set("issuer_phone_field", QStringLiteral("+1 555 000 0000"));
    fixture.save();
    EXPECT_EQ(fixture.stored().size(), 1);
}

// The gate's form: with a cloud session the save waits for the branch on the backend.
struct MandatoryFixture : FormFixture
{
    // Signs in before the form is built, so it starts out with a session. This form is not in a
    // dialog and the inherited dialog stays null, so find(), set(), text() and save() cannot be
    // used here; tests go through card and field() instead.
    MandatoryFixture()
    {
        cloud.branches = Json::array();
        signIn();
        card =
            std::make_unique<IssuerForm>(tree, IssuerFormOptions{.isOnboarding = true,
                                                                 .isMandatory = true,
                                                                 .isEmbedded = true,
                                                                 .onLogout = [this] { ++logouts; },
                                                                 .clock = [this] { return now; }});
        // Counts the saved signal, which tells the owner of the form that it is done. A failed
        // cloud step must not raise it.
        QObject::connect(card.get(), &IssuerForm::saved, [this] { ++saves; });
        card->show();
    }

    QLineEdit *field(const char *key)
    {
        return card->findChild<QLineEdit *>(QString::fromLatin1(key));
    }

    // Belongs to the derived part of the fixture, so it is destroyed before the inherited tree and
    // issuer state.
    std::unique_ptr<IssuerForm> card;
    int logouts = 0;
    int saves = 0;
};

TEST(IssuerFormDialogTest, AMandatorySaveRetriedAfterAFailedBranchCreationReusesItsRow)
{
    MandatoryFixture fixture;
    // A mandatory form cannot be cancelled. Logging out is the one way to leave it, and it calls
    // the callback without saving.
    EXPECT_EQ(fixture.card->findChild<QPushButton *>("issuer_cancel_button"), nullptr);
    fixture.card->findChild<QPushButton *>("issuer_mandatory_logout_button")->click();
    EXPECT_EQ(fixture.logouts, 1);
    // The values are set and not typed, so the postal code starts no lookup that would add
    // requests to the log.
    for (const auto &[key, text] :
         {std::pair{"issuer_name_field", "Loja da Ana Ltda"},
          std::pair{"issuer_doc_field", "11222333000181"},
          std::pair{"issuer_phone_field", "91999998888"}, std::pair{"issuer_email_field", "a@b.co"},
          std::pair{"issuer_cep_field", "66010000"}, std::pair{"issuer_city_field", "Belém"},
          std::pair{"issuer_uf_field", "PA"}, std::pair{"issuer_street_field", "Rua A"},
          std::pair{"issuer_number_field", "10"}, std::pair{"issuer_district_field", "Centro"}})
        fixture.field(key)->setText(QString::fromUtf8(text));
    // Takes the place of the fixture's own route for creating a branch. The message in the refusal
    // has to reach the banner as it is.
    fixture.backend.on("POST", "/api/v1/branches/",
                       FakeResponse::json(400, {{"cnpj_error", "CNPJ já cadastrado."}}));
    // Connected just before the first submit, so the count holds only what the saving publishes.
    int published = 0;
    QObject::connect(&fixture.issuerState, &IssuerProvider::changed, [&] { ++published; });

    awaitTask(fixture.card->submit());
    EXPECT_EQ(fixture.card->findChild<ErrorBanner *>("issuer_error_banner")->message(),
              QStringLiteral("CNPJ já cadastrado."));
    EXPECT_FALSE(fixture.card->isSaving());
    EXPECT_EQ(fixture.saves, 0);
    // The local save comes before the cloud step, so the row exists although the backend refused
    // the branch. It keeps waiting for its upload.
    const QList<Issuer> first = fixture.stored();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].syncStatus, IssuerSyncStatus::pendingSync);
    // Stored without telling the gate, which keeps showing the form.
    EXPECT_EQ(fixture.issuerState.activeIssuer(), std::nullopt);
    EXPECT_EQ(published, 0);

    // The backend's own branch routes again, newer than the refusal.
    fixtures::FakeBranchCloud again{fixture.backend, fixture.cloud};
    // Moves the shared clock forward, so the second attempt happens at a later time than the
    // first.
    fixture.now += 1min;
    awaitTask(fixture.card->submit());
    EXPECT_EQ(fixture.saves, 1);
    const QList<Issuer> stored = fixture.stored();
    ASSERT_EQ(stored.size(), 1);
    // The row from the failed attempt took the id the backend gave. Had the retry stored a new
    // issuer, there would be two rows here.
    EXPECT_EQ(stored[0].id, QStringLiteral("branch-new-1"));
    // The log covers both attempts, so the last request is the one that succeeded. The check for
    // an empty list comes first because back() needs an element.
    const auto created = fixture.backend.requestsTo(QStringLiteral("/api/v1/branches/"));
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.back().json()["company"]["cnpj"], "11222333000181");
    ASSERT_TRUE(fixture.issuerState.activeIssuer());
    EXPECT_EQ(fixture.issuerState.activeIssuer()->id, QStringLiteral("branch-new-1"));
    // After the save the card stays disabled until the gate replaces it.
    EXPECT_TRUE(fixture.card->isSaving());
}

TEST(IssuerFormDialogTest, WithoutACloudSessionTheMandatoryFormPublishesTheIssuerAtOnce)
{
    FormFixture fixture;
    // Declared after the fixture, so the form is destroyed while the tree it reads from still
    // exists.
    IssuerForm card(fixture.tree, {.isOnboarding = true, .isMandatory = true, .isEmbedded = true});
    int saves = 0;
    QObject::connect(&card, &IssuerForm::saved, [&] { ++saves; });
    card.show();
    // Without a logout action the mandatory form offers no way out but saving.
    EXPECT_EQ(card.findChild<QPushButton *>("issuer_mandatory_logout_button"), nullptr);
    EXPECT_EQ(card.findChild<QPushButton *>("issuer_cancel_button"), nullptr);
    EXPECT_EQ(card.findChild<QToolButton *>("issuer_close_button"), nullptr);
    // Fills the fields of this form directly, since the fixture's helpers look inside a dialog
    // that was never opened.
    const auto set = [&card](const char *key, const char *text) {
        card.findChild<QLineEdit *>(QString::fromLatin1(key))->setText(QString::fromUtf8(text));
    };
    set("issuer_name_field", "Loja da Ana Ltda");
    set("issuer_doc_field", "11222333000181");
    set("issuer_phone_field", "91999998888");
    set("issuer_email_field", "a@b.co");
    set("issuer_cep_field", "66010000");
    set("issuer_city_field", "Belém");
    set("issuer_uf_field", "PA");
    set("issuer_street_field", "Rua A");
    set("issuer_number_field", "10");
    set("issuer_district_field", "Centro");
    // Counting starts once the form is filled, so a change signal can only come from the submit.
    int published = 0;
    QObject::connect(&fixture.issuerState, &IssuerProvider::changed, [&] { ++published; });
    awaitTask(card.submit());
    EXPECT_EQ(saves, 1);
    // Without a session there is no branch to wait for, so the issuer is announced as soon as it
    // is stored, unlike in the mandatory save with a session.
    EXPECT_GT(published, 0);
    ASSERT_TRUE(fixture.issuerState.activeIssuer());
    EXPECT_EQ(fixture.issuerState.activeIssuer()->name, QStringLiteral("Loja da Ana Ltda"));
    EXPECT_TRUE(fixture.backend.requests().empty());
}

TEST(IssuerFormDialogTest, OutsideMandatoryModeAFailedCloudStepClosesWithTheIssuerStored)
{
    FormFixture fixture;
    fixture.cloud.branches = Json::array();
    fixture.signIn();
    // The branch route fails with a server error, so the cloud step cannot succeed while the local
    // save can.
    fixture.backend.on("POST", "/api/v1/branches/", FakeResponse::json(503, {}));
    // Onboarding without the mandatory flag: the operator may postpone the setup, and the cancel
    // button says so.
    fixture.open({.userEmail = QStringLiteral("ana@loja.com.br"), .isOnboarding = true});
    EXPECT_EQ(fixture.find<QPushButton>("issuer_cancel_button")->text(),
              QStringLiteral("Configurar Depois"));
    // The account's address is offered as the e-mail before anything has been entered.
    EXPECT_EQ(fixture.text("issuer_email_field"), QStringLiteral("ana@loja.com.br"));
    fixture.fillCompany();
    fixture.save();
    // The same kind of failure keeps a mandatory form open. Here the dialog closes as accepted,
    // and the issuer is active with its upload still to come.
    EXPECT_EQ(fixture.dialog->result(), QDialog::Accepted);
    ASSERT_EQ(fixture.stored().size(), 1);
    EXPECT_EQ(fixture.stored()[0].syncStatus, IssuerSyncStatus::pendingSync);
    ASSERT_TRUE(fixture.issuerState.activeIssuer());
}

TEST(IssuerFormDialogTest, TypingAPostalCodeLooksItUpOnceAndFillsTheAddress)
{
    // The second form is nine key presses for the same eight digits. The dash must neither trigger
    // a second lookup nor keep the first from starting.
    for (const QString &typed : {QStringLiteral("66010000"), QStringLiteral("66010-000")}) {
        SCOPED_TRACE(typed.toStdString());
        FormFixture fixture;
        fixture.backend.on("GET", belemPath, FakeResponse::json(200, belem));
        fixture.open();
        fixture.type("issuer_cep_field", typed);
        // The lookup starts with the last digit typed, so its flag is up when the wait begins and
        // drops once the address is filled in.
        ASSERT_TRUE(fixture.waitUntil([&] { return !fixture.form().isLookingUpCep(); }));
        // Compares the whole request log, so a second lookup or a request to another path fails
        // the test as well.
        EXPECT_EQ(fixture.backend.requestLines(), QStringList{"GET " + belemPath});
        EXPECT_EQ(fixture.text("issuer_street_field"), QStringLiteral("Rua Senador Manoel Barata"));
        EXPECT_EQ(fixture.text("issuer_district_field"), QStringLiteral("Campina"));
        EXPECT_EQ(fixture.text("issuer_city_field"), QStringLiteral("Belém"));
        EXPECT_EQ(fixture.text("issuer_uf_field"), QStringLiteral("PA"));
    }
}

TEST(IssuerFormDialogTest, APostalCodeAnswerNeverOverwritesTheOperatorOrFillsFromNothing)
{
    struct Row
    {
        const char *name;
        FakeResponse answer;
        std::function<void(FormFixture &)> meanwhile;
        // What the address fields have to hold once the answer, if one counts, has been dealt
        // with.
        QString street, district, city;
    };
    // The two rows that act during the lookup need a delayed answer. In the last one Backspace
    // leaves seven digits, so the answer belongs to a postal code no longer in the field and is
    // dropped.
    const Row rows[] = {
        {"the street edited while the lookup runs", late(FakeResponse::json(200, belem)),
         [](FormFixture &f) {
             f.set("issuer_street_field", QStringLiteral("Travessa do Operador"));
         },
         QStringLiteral("Travessa do Operador"), QStringLiteral("Campina"),
         QStringLiteral("Belém")},
        {"a postal code the service does not know", FakeResponse::json(200, {{"erro", true}}),
         [](FormFixture &) {}, QStringLiteral("Rua Antiga"), QString(), QStringLiteral("Icoaraci")},
        {"the service down", FakeResponse::json(502, {}), [](FormFixture &) {},
         QStringLiteral("Rua Antiga"), QString(), QStringLiteral("Icoaraci")},
        {"the postal code changed while the lookup runs", late(FakeResponse::json(200, belem)),
         [](FormFixture &f) { f.type("issuer_cep_field", QStringLiteral("\b")); },
         QStringLiteral("Rua Antiga"), QString(), QStringLiteral("Icoaraci")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        fixture.backend.on("GET", belemPath, row.answer);
        fixture.open();
        // These edits come before the lookup and are not protected: in the first row the answer
        // replaces Icoaraci with Belém. Only a field edited after the lookup started keeps the
        // operator's text.
        fixture.set("issuer_street_field", QStringLiteral("Rua Antiga"));
        fixture.set("issuer_city_field", QStringLiteral("Icoaraci"));
        fixture.type("issuer_cep_field", QStringLiteral("66010000"));
        EXPECT_TRUE(fixture.form().isLookingUpCep());
        row.meanwhile(fixture);
        // A fixed wait, longer than the 400 ms delay, because some rows expect nothing to change
        // and offer no event to wait for.
        QTest::qWait(600);
        EXPECT_FALSE(fixture.form().isLookingUpCep());
        EXPECT_EQ(fixture.text("issuer_street_field"), row.street);
        EXPECT_EQ(fixture.text("issuer_district_field"), row.district);
        EXPECT_EQ(fixture.text("issuer_city_field"), row.city);
        // Looking up a postal code is only a help, so an unknown code or a failing service stays
        // silent and the address can be typed by hand.
        EXPECT_EQ(fixture.banner(), QString());
    }
}

TEST(IssuerFormDialogTest, ACompanyAnswerFillsTheFormUnlessTheOperatorMovedOn)
{
    struct Row
    {
        const char *name;
        std::function<void(FormFixture &)> meanwhile;
        // The expected field contents. The underscore keeps the issuer's name apart from the row's
        // own name above.
        QString name_, street, postalCode, phone;
        bool cnaeKept;
    };
    // An edit during the lookup has one of three effects. A changed document or person type voids
    // the whole answer, a changed postal code voids only the address, and a changed name or
    // telephone protects just that field.
    const Row rows[] = {
        {"nothing touched: every field, the postal code without a lookup of its own",
         [](FormFixture &) {}, QStringLiteral("LOJA DA ANA LTDA"),
         QStringLiteral("RUA SENADOR MANOEL BARATA"), QStringLiteral("66010000"),
         QStringLiteral("(91) 3222-0000"), true},
        {"the postal code edited: names and contact, no address",
         [](FormFixture &f) { f.set("issuer_cep_field", QStringLiteral("01310-100")); },
         QStringLiteral("LOJA DA ANA LTDA"), QStringLiteral("Rua Antiga"),
         QStringLiteral("01310-100"), QStringLiteral("(91) 3222-0000"), true},
        {"the name and the phone edited keep the operator's text",
         [](FormFixture &f) {
             f.set("issuer_name_field", QStringLiteral("Ana Comércio"));
             f.set("issuer_phone_field", QStringLiteral("91988887777"));
         },
         QStringLiteral("Ana Comércio"), QStringLiteral("RUA SENADOR MANOEL BARATA"),
         QStringLiteral("66010000"), QStringLiteral("(91) 98888-7777"), true},
        {"the document changed: nothing",
         [](FormFixture &f) { f.set("issuer_doc_field", QStringLiteral("11444777000161")); },
         QStringLiteral("Nome Antigo"), QStringLiteral("Rua Antiga"), QString(), QString(), false},
        {"the person type changed: nothing",
         [](FormFixture &f) { f.find<QPushButton>("issuer_person_type_pf")->click(); },
         QStringLiteral("Nome Antigo"), QStringLiteral("Rua Antiga"), QString(), QString(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        // Nobody signs in here, so the company is looked up at the public registry's path and not
        // at the backend.
        fixture.backend.on("GET", cnpjPath, late(FakeResponse::json(200, registryAnswer)));
        fixture.open();
        // Entered before the lookup starts, so the answer may replace it: Nome Antigo becomes LOJA
        // DA ANA LTDA when nothing is touched afterwards.
        fixture.set("issuer_name_field", QStringLiteral("Nome Antigo"));
        fixture.set("issuer_street_field", QStringLiteral("Rua Antiga"));
        fixture.set("issuer_doc_field", QStringLiteral("11.222.333/0001-81"));
        fixture.find<QPushButton>("issuer_cnpj_lookup")->click();
        EXPECT_TRUE(fixture.form().isLookingUpCompany());
        // Runs while the answer is held back for 400 ms, so the form sees the edit before the
        // answer.
        row.meanwhile(fixture);
        QTest::qWait(700);
        EXPECT_FALSE(fixture.form().isLookingUpCompany());
        EXPECT_EQ(fixture.text("issuer_name_field"), row.name_);
        EXPECT_EQ(fixture.text("issuer_street_field"), row.street);
        EXPECT_EQ(fixture.text("issuer_cep_field"), row.postalCode);
        EXPECT_EQ(fixture.text("issuer_phone_field"), row.phone);
        EXPECT_EQ(fixture.banner(), QString());
        // A filled postal code is no reason to ask the postal-code service.
        EXPECT_TRUE(fixture.requestsTo(QStringLiteral("/ws/66010000/json/")).empty());
    }
}

TEST(IssuerFormDialogTest, ACompanyLookupThatCannotRunTellsWhyInTheBanner)
{
    struct Row
    {
        const char *name;
        QString document;
        // Left empty where no request is expected, and then no route is added for it.
        std::optional<FakeResponse> answer;
        QString banner;
        qsizetype requests;
    };
    // The first document is one digit repeated and fails the check before a request is sent. The
    // second is valid, so the registry is asked once and its 404 becomes a message that lets the
    // operator go on by hand.
    const Row rows[] = {
        {"an invalid CNPJ asks nothing", QStringLiteral("11.111.111/1111-11"), std::nullopt,
         QStringLiteral("Informe um CNPJ válido para consultar."), 0},
        {"the registry does not know it", QStringLiteral("11222333000181"),
         FakeResponse::json(404, {}),
         QStringLiteral("CNPJ não encontrado. Você pode preencher os dados manualmente."), 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        if (row.answer)
            fixture.backend.on("GET", cnpjPath, *row.answer);
        fixture.open();
        fixture.set("issuer_name_field", QStringLiteral("Nome Antigo"));
        fixture.set("issuer_doc_field", row.document);
        // Awaiting the task, instead of clicking the button, makes sure the answer has been
        // handled before the banner is read.
        awaitTask(fixture.form().lookupCompany());
        EXPECT_EQ(fixture.banner(), row.banner);
        // A failed lookup must not clear or change what the operator had already entered.
        EXPECT_EQ(fixture.text("issuer_name_field"), QStringLiteral("Nome Antigo"));
        EXPECT_EQ(qsizetype(fixture.backend.requests().size()), row.requests);
    }
}

TEST(IssuerFormDialogTest, TheBackendsAnswerGivesTheLocationIdsTheSaveSends)
{
    FormFixture fixture;
    fixture.cloud.branches = Json::array();
    fixture.signIn();
    // With a session the company is searched on the backend, whose answer also carries the ids of
    // the city and the state.
    fixture.backend.on("GET", "/api/v1/branches/search-cnpj/",
                       FakeResponse::json(200, {{"name", "Loja da Ana Ltda"},
                                                {"company", {{"main_cnae", "4711302"}}},
                                                {"address",
                                                 {{"street", "Rua A"},
                                                  {"street_number", "10"},
                                                  {"district", "Centro"},
                                                  {"postal_code", "66010000"},
                                                  {"city", "Belém"},
                                                  {"uf", "PA"},
                                                  {"city_id", "city-1501402"},
                                                  {"state_id", "st-15"}}},
                                                {"phone", "91999998888"},
                                                {"email", "ana@loja.com.br"}}));
    fixture.open();
    fixture.set("issuer_doc_field", QStringLiteral("11222333000181"));
    awaitTask(fixture.form().lookupCompany());
    EXPECT_EQ(fixture.banner(), QString());
    // An edit that changes only the case still names the same city, so the id from the answer has
    // to survive it and reach the request.
    fixture.set("issuer_city_field", QStringLiteral("belém"));
    fixture.save();
    EXPECT_EQ(fixture.dialog->result(), QDialog::Accepted);
    std::vector<fixtures::RecordedRequest> created;
    // The path is shared by other requests, such as reading the list of branches, so only the POST
    // counts as a creation.
    for (const auto &request : fixture.backend.requestsTo(QStringLiteral("/api/v1/branches/"))) {
        if (request.method == QLatin1String("POST"))
            created.push_back(request);
    }
    ASSERT_EQ(created.size(), 1u);
    // The value is const, and nlohmann's operator[] on a const object needs the key to be present.
    const Json body = created[0].json();
    // The activity code comes from the lookup's answer; this test never enters it.
    EXPECT_EQ(body["company"]["main_cnae"], "4711302");
    EXPECT_EQ(body["address"]["city_location"], "city-1501402");
    EXPECT_EQ(body["address"]["state_location"], "st-15");
}

TEST(IssuerFormDialogTest, AnswersArrivingAfterTheDialogClosedTouchNothing)
{
    FormFixture fixture;
    fixture.backend.on("GET", belemPath, late(FakeResponse::json(200, belem)));
    fixture.backend.on("GET", cnpjPath, late(FakeResponse::json(200, registryAnswer)));
    // Opens the dialog the way a caller does and records how it ends. The fixture's own dialog
    // stays null, so the helpers that search in it are not usable and the widgets are found
    // through the host.
    auto outcome =
        fixtures::startDialog(IssuerFormDialog::show(fixture.tree, {}, fixture.host.get()));
    auto *dialog = fixture.host->findChild<IssuerFormDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto *document = dialog->findChild<QLineEdit *>("issuer_doc_field");
    // Set without counting as typing; the document only has to be there when the lookup button is
    // clicked.
    document->setText(QStringLiteral("11222333000181"));
    dialog->findChild<QPushButton *>("issuer_cnpj_lookup")->click();
    dialog->findChild<QLineEdit *>("issuer_cep_field")->setFocus();
    // Typed key by key, because the postal-code lookup starts from typing. Two lookups are now
    // running, and neither is answered for 400 ms.
    QTest::keyClicks(dialog->findChild<QLineEdit *>("issuer_cep_field"),
                     QStringLiteral("66010000"));
    dialog->findChild<QToolButton *>("issuer_close_button")->click();
    // The task has to finish when the dialog closes, without waiting for the two lookups.
    ASSERT_TRUE(fixture.waitUntil([&] { return outcome->finished; }));
    // Closing the window gives no answer, which differs from a save.
    EXPECT_FALSE(outcome->answer);
    // The answers come after the dialog is gone; the address sanitizer catches a late touch.
    QTest::qWait(700);
    EXPECT_TRUE(fixture.stored().isEmpty());
}

// Pictures at 1366×768 and 1024×768 in both themes: the dialog fits its window, the title and the
// buttons stay in view while the fields scroll.
TEST(IssuerFormDialogTest, TheFormFitsSmallScreensInBothThemes)
{
    for (const bool dark : {false, true}) {
        // FormFixture's constructor sets no theme, so applying it once for all the windows of this
        // turn is enough.
        ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            for (const char *variant : {"br-pj", "br-pf", "us"}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(dark)
                                 .arg(size.width())
                                 .arg(variant)
                                 .toStdString());
                FormFixture fixture;
                // The host has its size and is on screen before the dialog opens over it, so the
                // dialog can be measured against the window it has to fit.
                fixture.host->resize(size);
                fixture.host->show();
                fixture.open({.userEmail = QStringLiteral("dona@loja.com.br")});
                const QLatin1String kind(variant);
                if (kind == QLatin1String("br-pj")) {
                    fixture.fillCompany();
                    fixture.set("issuer_fancy_name_field", QStringLiteral("Loja da Ana"));
                } else if (kind == QLatin1String("br-pf")) {
                    // Only the name is filled in, so the save fails and shows the error labels.
                    // They make the form taller, which is the harder case for the small window.
                    fixture.find<QPushButton>("issuer_person_type_pf")->click();
                    fixture.set("issuer_name_field", QStringLiteral("Ana Maria Souza"));
                    fixture.save(); // the rules' messages under their fields
                } else {
                    fixture.chooseCountry(QStringLiteral("US"));
                    fixture.set("issuer_name_field", QStringLiteral("Acme Inc"));
                    fixture.set("issuer_phone_field", QStringLiteral("+1 555 000 0000"));
                }
                // Lets the layouts settle, because the positions are measured right below.
                QApplication::processEvents();
                // The host's corner in screen coordinates with the intended size. The dialog's
                // frame is in screen coordinates too and includes its title bar, so the two can be
                // compared.
                const QRect window(fixture.host->mapToGlobal(QPoint()), size);
                EXPECT_TRUE(window.contains(fixture.dialog->frameGeometry()))
                    << fixture.dialog->frameGeometry().height();
                // The button's place is converted to the dialog's coordinates. It has to lie fully
                // inside without any scrolling.
                auto *save = fixture.find<QPushButton>("issuer_save_button");
                EXPECT_TRUE(fixture.dialog->rect().contains(
                    QRect(save->mapTo(fixture.dialog.get(), QPoint()), save->size())));
                const QString name =
                    QStringLiteral("issuer_form_%1_%2_%3x%4.png")
                        .arg(QLatin1String(variant),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width())
                        .arg(size.height());
                EXPECT_TRUE(fixtures::saveScreenshot(*fixture.host, {fixture.dialog.get()}, name));
                // The address, scrolled into view under the same title and buttons.
                QScrollBar *scroll =
                    fixture.find<QScrollArea>("issuer_form_scroll")->verticalScrollBar();
                // Above zero means the fields are taller than the visible area, so there really is
                // something to scroll.
                EXPECT_GT(scroll->maximum(), 0);
                scroll->setValue(scroll->maximum());
                EXPECT_TRUE(fixtures::saveScreenshot(*fixture.host, {fixture.dialog.get()},
                                                     QStringLiteral("end_") + name));
            }
            // The gate's card at most 720 by 780 inside a page of that window.
            FormFixture fixture;
            // Declared after the fixture, so the page and the form it owns are destroyed before
            // the tree.
            QWidget page;
            page.resize(size);
            auto *layout = new QVBoxLayout(&page);
            auto *card =
                new IssuerForm(fixture.tree, {.userEmail = QStringLiteral("dona@loja.com.br"),
                                              .isOnboarding = true,
                                              .isMandatory = true,
                                              .isEmbedded = true,
                                              .onLogout = [] {}});
            card->setMaximumSize(720, 780);
            // Centred and not stretched, so the card keeps the size it asks for within its
            // maximum.
            layout->addWidget(card, 0, Qt::AlignCenter);
            page.show();
            QApplication::processEvents();
            // The card may be 780 high but the page has only 768, so it has to shrink below its
            // maximum and still show the save button.
            EXPECT_LE(card->height(), size.height());
            auto *save = card->findChild<QPushButton *>("issuer_save_button");
            EXPECT_TRUE(card->rect().contains(QRect(save->mapTo(card, QPoint()), save->size())));
            EXPECT_TRUE(fixtures::saveScreenshot(
                page, QStringLiteral("issuer_form_card_%1_%2x%3.png")
                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                          .arg(size.width())
                          .arg(size.height())));
        }
    }
    // Puts the light theme back, since the last turn left the whole application in the dark one.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda
