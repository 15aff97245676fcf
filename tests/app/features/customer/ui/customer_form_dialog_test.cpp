/*
 * Drives the customer form as an operator would, typing, clicking and pasting into widgets found
 * by object name, then checks the field texts, messages, requests sent and customers stored. Each
 * test builds a Form, which joins the dialog to a provider and to address lookups that talk to a
 * fake server. A test registers its answers before the input that sends the request. Lookups
 * finish through the event loop, so tests wait on a running flag, on the loaded city list or for
 * longer than the answer's delay.
 */
#include "features/customer/ui/customer_form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/widgets/busy_button.h"
#include "features/customer/infrastructure/customer_address_lookup.h"
#include "support/customer_provider_fixture.h"
#include "support/fake_backend.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;
using fixtures::FakeBackend;
using fixtures::FakeResponse;
using Json = nlohmann::ordered_json;

// The lookup gets the same base URL for its four services, so the path alone tells their requests
// apart. Paths carry bare digits, even though the form shows the CEP and CNPJ with punctuation.
const QString cepPath = QStringLiteral("/ws/01310100/json/");
const QString citiesPath = QStringLiteral("/api/v1/localidades/estados/SP/municipios");
const QString primaryPath = QStringLiteral("/api/cnpj/v1/11222333000181");
const QString fallbackPath = QStringLiteral("/v1/cnpj/11222333000181");

// Its state is SP, the one state whose city list the Form constructor registers, so filling in
// this answer leads on to a city request that succeeds.
const Json paulista{{"logradouro", "Avenida Paulista"},
                    {"bairro", "Bela Vista"},
                    {"localidade", "São Paulo"},
                    {"uf", "SP"}};

// The default of 400 ms leaves time to act while a request is in flight, yet stays well below the
// 2000 ms limits given to the lookup.
FakeResponse delayed(FakeResponse response, std::chrono::milliseconds delay = 400ms)
{
    response.delay = delay;
    return response;
}

// The form over a real provider and the real lookups, pointed at a fake server.
struct Form
{
    // The theme, the test authority and the city answer are in place before the dialog is created,
    // so that it finds them from its first moment. Passing a customer opens the form for editing;
    // without one it is a new registration.
    explicit Form(std::optional<Customer> customer = std::nullopt)
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        FakeBackend::trustTestAuthority();
        backend.on(
            QStringLiteral("GET"), citiesPath,
            FakeResponse::json(200, Json::array({{{"nome", "Santos"}}, {{"nome", "São Paulo"}}})));
        dialog = std::make_unique<CustomerFormDialog>(data.provider, lookup, std::move(customer));
        // A child widget counts as visible only when its window is shown, and label() relies on
        // that.
        dialog->show();
    }

    // An unknown name is recorded as a failure together with that name. ASSERT_NE cannot be used
    // here, because it returns nothing and this function must return a pointer.
    template <typename T = QLineEdit> T *find(const char *name)
    {
        auto *widget = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char *name) { return find(name)->text(); }
    // A hidden label reads as an empty string whatever text it still holds, so tests compare what
    // the operator can see.
    QString label(const char *name)
    {
        auto *label = find<QLabel>(name);
        return label->isVisible() ? label->text() : QString();
    }
    QString notice() { return label("notice_bar"); }
    // Sends one key event per character, so formatting and searches that react to typing run as
    // they do for an operator. Nothing is cleared first: two calls on the same field add up, which
    // tests use to type a last digit separately.
    void type(const char *name, const QString &text)
    {
        QLineEdit *field = find(name);
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Looking for the common base class lets the same helper click push buttons and radio buttons.
    void click(const char *name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // Keeps the event loop running until the condition holds, and gives false after 5 seconds.
    // That is longer than the 2000 ms lookup limits, so a lookup that times out still ends within
    // the wait.
    bool waitUntil(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 5000);
    }
    int requestsTo(const QString &path) { return int(backend.requestsTo(path).size()); }

    // Members are destroyed in reverse order. The dialog stands last so that it goes first, while
    // the provider and the lookup it was given still exist; the lookup follows the backend because
    // it needs its URLs.
    fixtures::CustomerProviderFixture data;
    FakeBackend backend;
    // These limits decide which delays count as an answer: 400 ms arrives in time, 3000 ms does
    // not.
    CustomerAddressLookup lookup{
        {backend.baseUrl(), backend.baseUrl(), backend.baseUrl(), backend.baseUrl()},
        2000ms,
        2000ms};
    std::unique_ptr<CustomerFormDialog> dialog;
};

// Seven digits must not search and the eighth must search once, with no click on the search
// button.
TEST(CustomerFormDialogTest, TheEighthCepDigitSearchesOnceAndFillsTheAddress)
{
    Form form;
    form.backend.on(QStringLiteral("GET"), cepPath, FakeResponse::json(200, paulista));
    form.type("customer_cep", QStringLiteral("0131010"));
    EXPECT_EQ(form.text("customer_cep"), QStringLiteral("01310-10"));
    // No state is chosen yet, and the city field stays disabled until there is one.
    EXPECT_FALSE(form.find("customer_city")->isEnabled());
    form.type("customer_cep", QStringLiteral("0"));
    // The city list is the last thing to arrive, since its request needs the state from the CEP
    // answer. Once it holds the two cities, the address fields have been filled.
    ASSERT_TRUE(form.waitUntil([&] { return form.dialog->cityList().size() == 2; }));
    EXPECT_EQ(form.requestsTo(cepPath), 1);
    EXPECT_EQ(form.text("customer_street"), QStringLiteral("Avenida Paulista"));
    EXPECT_EQ(form.text("customer_district"), QStringLiteral("Bela Vista"));
    EXPECT_EQ(form.text("customer_city"), QStringLiteral("São Paulo"));
    EXPECT_EQ(form.find<QComboBox>("customer_state")->currentData().toString(),
              QStringLiteral("SP"));
    EXPECT_TRUE(form.find("customer_city")->isEnabled());
    EXPECT_FALSE(form.dialog->isCepLookupRunning());
}

// Each row starts from state RJ and a typed street, then lets the CEP search end in a different
// way. The three failures show a message and leave both values; an answer with an unknown state
// shows none.
TEST(CustomerFormDialogTest, CepAnswersThatFindNothingLeaveTheAddressAsTyped)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
        QString error;
        QString street;
        QString state;
    };
    // The "too slow" answer is a good one sent after 3000 ms, so the 2000 ms limit turns it into
    // the same message as a 503. In the last row "XX" is not a known state: RJ is cleared, but the
    // street from the answer is still taken.
    const Row rows[] = {
        {"not found", FakeResponse::json(200, {{"erro", "true"}}),
         QStringLiteral("CEP não encontrado."), QStringLiteral("Rua Antiga"), QStringLiteral("RJ")},
        {"service down", FakeResponse::json(503, {}),
         QStringLiteral("Consulta indisponível. Preencha o endereço manualmente."),
         QStringLiteral("Rua Antiga"), QStringLiteral("RJ")},
        {"too slow", delayed(FakeResponse::json(200, paulista), 3000ms),
         QStringLiteral("Consulta indisponível. Preencha o endereço manualmente."),
         QStringLiteral("Rua Antiga"), QStringLiteral("RJ")},
        {"unknown state clears the state",
         FakeResponse::json(200, {{"uf", "XX"}, {"logradouro", "Rua Nova"}}), QString(),
         QStringLiteral("Rua Nova"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        form.backend.on(QStringLiteral("GET"), cepPath, row.response);
        auto *state = form.find<QComboBox>("customer_state");
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user. This just prepares the starting state.
        state->setCurrentIndex(state->findData(QStringLiteral("RJ")));
        form.type("customer_street", QStringLiteral("Rua Antiga"));
        form.type("customer_cep", QStringLiteral("01310100"));
        // The search starts with the eighth digit, so the flag is already set here and the wait
        // ends when the answer or the timeout has been handled.
        ASSERT_TRUE(form.waitUntil([&] { return !form.dialog->isCepLookupRunning(); }));
        EXPECT_EQ(form.label("customer_cep_error"), row.error);
        EXPECT_EQ(form.text("customer_street"), row.street);
        EXPECT_EQ(state->currentData().toString(), row.state);
        // The city field follows the state: enabled with RJ, disabled once the state is cleared.
        EXPECT_EQ(form.find("customer_city")->isEnabled(), !row.state.isEmpty());
    }
}

// Acts while the CEP answer is still on its way, then lets it arrive. The answer must be dropped
// whole, without touching fields the operator left blank.
TEST(CustomerFormDialogTest, ALateCepAnswerNeverOverwritesWhatTheOperatorDidMeanwhile)
{
    struct Row
    {
        const char *name;
        std::function<void(Form &)> meanwhile;
    };
    const Row rows[] = {
        {"the CEP was changed",
         [](Form &f) { QTest::keyClick(f.find("customer_cep"), Qt::Key_Backspace); }},
        {"another state was chosen",
         [](Form &f) {
             auto *state = f.find<QComboBox>("customer_state");
             state->setCurrentIndex(state->findData(QStringLiteral("MG")));
             // Emitted by hand because setCurrentIndex alone does not send it; this makes the
             // change count as the operator's own choice.
             Q_EMIT state->activated(state->currentIndex());
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        form.backend.on(QStringLiteral("GET"), cepPath, delayed(FakeResponse::json(200, paulista)));
        form.type("customer_cep", QStringLiteral("01310100"));
        // Without a search in flight the row would prove nothing, so the test stops here if it has
        // already ended.
        ASSERT_TRUE(form.dialog->isCepLookupRunning());
        row.meanwhile(form);
        form.type("customer_street", QStringLiteral("Rua do Operador"));
        // Longer than the 400 ms delay, so the answer has had time to arrive and be dropped.
        QTest::qWait(700);
        // Neither action starts another search; after Backspace the CEP has seven digits left.
        EXPECT_EQ(form.requestsTo(cepPath), 1);
        EXPECT_EQ(form.text("customer_street"), QStringLiteral("Rua do Operador"));
        // Nobody typed a district, so any text here could only have come from the late answer.
        EXPECT_EQ(form.text("customer_district"), QString());
        EXPECT_FALSE(form.dialog->isCepLookupRunning());
    }

    // Closed before the answer: nothing is touched after the dialog is gone.
    Form closed;
    closed.backend.on(QStringLiteral("GET"), cepPath, delayed(FakeResponse::json(200, paulista)));
    closed.type("customer_cep", QStringLiteral("01310100"));
    // Destroys the dialog alone. The server, the lookup and the provider live on, so the answer
    // comes back to a lookup whose dialog is gone.
    closed.dialog.reset();
    QTest::qWait(700);
    // Shows that the request really had gone out before the dialog was closed.
    EXPECT_EQ(closed.requestsTo(cepPath), 1);
}

// The company name is 70 characters long so that filling the form has to cut it to 60. The state
// is SP, so the city list loads after the fill and tests can wait for it.
Json companyAnswer()
{
    return {{"razao_social", QString(QLatin1Char('B')).repeated(70).toStdString()},
            {"nome_fantasia", "Beta"},
            {"email", "contato@beta.com.br"},
            {"ddd_telefone_1", "1133334444"},
            {"cep", "01310100"},
            {"uf", "SP"},
            {"municipio", "São Paulo"},
            {"bairro", "Bela Vista"},
            {"logradouro", "Avenida Paulista"},
            {"numero", "1000"}};
}

// The type is clicked before the document is typed, because switching type swaps the text of the
// document field and digits typed earlier would not stay in it.
void chooseCompany(Form &form, const QString &cnpj = QStringLiteral("11222333000181"))
{
    form.click("customer_type_pj");
    form.type("customer_document", cnpj);
}

// The answer carries an e-mail too, so the typed address survives only if the fill leaves a
// non-empty e-mail alone. The other fields are blank and take the answer's values.
TEST(CustomerFormDialogTest, ACompanyAnswerFillsTheFormButKeepsATypedEmail)
{
    Form form;
    form.backend.on(QStringLiteral("GET"), primaryPath, FakeResponse::json(200, companyAnswer()));
    chooseCompany(form);
    EXPECT_EQ(form.text("customer_document"), QStringLiteral("11.222.333/0001-81"));
    form.type("customer_email", QStringLiteral("compras@cliente.com"));
    // Enter in the CNPJ field searches instead of saving.
    QTest::keyClick(form.find("customer_document"), Qt::Key_Enter);
    // Filling the state loads its cities, so two cities mean that the company data is already in
    // the fields.
    ASSERT_TRUE(form.waitUntil([&] { return form.dialog->cityList().size() == 2; }));
    EXPECT_EQ(form.text("customer_name"), QString(QLatin1Char('B')).repeated(60));
    EXPECT_EQ(form.text("customer_email"), QStringLiteral("compras@cliente.com"));
    EXPECT_EQ(form.text("customer_phone"), QStringLiteral("(11) 3333-4444"));
    EXPECT_EQ(form.text("customer_cep"), QStringLiteral("01310-100"));
    EXPECT_EQ(form.text("customer_fantasy_name"), QStringLiteral("Beta"));
    EXPECT_EQ(form.text("customer_number"), QStringLiteral("1000"));
    EXPECT_EQ(form.find<QComboBox>("customer_state")->currentData().toString(),
              QStringLiteral("SP"));
    EXPECT_EQ(form.notice(), QStringLiteral("Dados da empresa preenchidos."));
    // Filling the CEP is not an edit: no postal-code search follows.
    EXPECT_EQ(form.requestsTo(cepPath), 0);
    // The lookup and the Enter key that started it have saved nothing.
    EXPECT_TRUE(form.data.store.customerRows().isEmpty());
    EXPECT_TRUE(
        fixtures::saveScreenshot(*form.dialog, QStringLiteral("customer-form-company-lookup.png")));
}

// A message under a field goes as soon as the field holds a valid value, and a company the
// registry found has no document message left.
TEST(CustomerFormDialogTest, MessagesFollowTheirFields)
{
    Form form;
    // Saving the empty form brings up the messages; a single valid character then takes the name's
    // message away.
    form.click("customer_save");
    EXPECT_EQ(form.label("customer_name_error"), QStringLiteral("Informe o nome."));
    form.type("customer_name", QStringLiteral("A"));
    EXPECT_EQ(form.label("customer_name_error"), QString());

    // Same digits as the valid CNPJ apart from the last one, 2 instead of 1, so it has the full
    // length but a wrong check digit.
    const QString wrongDigit = QStringLiteral("11222333000182");
    form.backend.on(QStringLiteral("GET"), QStringLiteral("/api/cnpj/v1/") + wrongDigit,
                    FakeResponse::json(200, companyAnswer()));
    // Thirteen digits first, so that the save fails on length.
    chooseCompany(form, wrongDigit.left(13));
    form.click("customer_save");
    const QString cnpjMessage =
        QStringLiteral("CNPJ inválido. Confira os 14 caracteres e os dígitos verificadores.");
    EXPECT_EQ(form.label("customer_document_error"), cnpjMessage);
    // The fourteenth digit completes the length, but the check digit is wrong, so the message has
    // to stay.
    form.type("customer_document", QStringLiteral("2"));
    EXPECT_EQ(form.label("customer_document_error"), cnpjMessage);
    // The search demands 14 digits and not a correct check digit, so this number is sent. An
    // answer that fills the form clears the message, although the same number fails the check on
    // save.
    form.click("customer_find_company");
    ASSERT_TRUE(form.waitUntil([&] { return form.dialog->cityList().size() == 2; }));
    EXPECT_EQ(form.notice(), QStringLiteral("Dados da empresa preenchidos."));
    EXPECT_EQ(form.label("customer_document_error"), QString());

    form.find("customer_document")->clear();
    form.type("customer_document", QStringLiteral("1122233300018"));
    form.click("customer_save");
    EXPECT_EQ(form.label("customer_document_error"), cnpjMessage);
    // Completes 11222333000181, whose check digits are right, so the message goes with this key
    // and without another save.
    form.type("customer_document", QStringLiteral("1"));
    EXPECT_EQ(form.label("customer_document_error"), QString());
}

// The first registry answers 404 in every row, so the outcome rests on the second one, or on the
// refusal before anything is sent.
TEST(CustomerFormDialogTest, CompanyLookupRefusalsAndFailures)
{
    struct Row
    {
        const char *name;
        QString cnpj;
        // Left empty for the row that must not reach the server at all.
        std::optional<FakeResponse> fallback;
        QString notice;
        // Requests of every kind, not just company searches: 2 stands for one to each registry.
        int requests;
    };
    const QString failed = QStringLiteral(
        "CNPJ não encontrado ou consulta indisponível. Você pode preencher manualmente.");
    // Thirteen digits are refused with their own notice and no request. An answer with status 200
    // whose body says ERROR counts as a failure, the same as a 500.
    const Row rows[] = {
        {"fewer than 14 digits", QStringLiteral("1122233300018"), std::nullopt,
         QStringLiteral("Informe os 14 dígitos do CNPJ para consultar."), 0},
        {"fallback says ERROR", QStringLiteral("11222333000181"),
         FakeResponse::json(200, {{"status", "ERROR"}, {"message", "CNPJ inválido"}}), failed, 2},
        {"both registries down", QStringLiteral("11222333000181"), FakeResponse::json(500, {}),
         failed, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        form.backend.on(QStringLiteral("GET"), primaryPath, FakeResponse::json(404, {}));
        if (row.fallback)
            form.backend.on(QStringLiteral("GET"), fallbackPath, *row.fallback);
        chooseCompany(form, row.cnpj);
        form.type("customer_name", QStringLiteral("Nome Digitado"));
        form.click("customer_find_company");
        // In the refused row no lookup starts, so this is true at once.
        ASSERT_TRUE(form.waitUntil([&] { return !form.dialog->isCompanyLookupRunning(); }));
        EXPECT_EQ(form.notice(), row.notice);
        EXPECT_EQ(int(form.backend.requests().size()), row.requests);
        // A failed search leaves what was typed before it.
        EXPECT_EQ(form.text("customer_name"), QStringLiteral("Nome Digitado"));
    }
}

// An answer belongs to the CNPJ and the type it was asked for; when either changes while it is on
// its way, it must fill nothing and show no notice.
TEST(CustomerFormDialogTest, ALateCompanyAnswerIsDroppedOnceTheCnpjOrTypeChanged)
{
    struct Row
    {
        const char *name;
        std::function<void(Form &)> meanwhile;
    };
    const Row rows[] = {
        {"CNPJ edited",
         [](Form &f) { QTest::keyClick(f.find("customer_document"), Qt::Key_Backspace); }},
        {"type switched to person", [](Form &f) { f.click("customer_type_pf"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        form.backend.on(QStringLiteral("GET"), primaryPath,
                        delayed(FakeResponse::json(200, companyAnswer())));
        chooseCompany(form);
        form.click("customer_find_company");
        // Makes sure that the change below happens during the lookup and not after it.
        ASSERT_TRUE(form.dialog->isCompanyLookupRunning());
        row.meanwhile(form);
        form.type("customer_name", QStringLiteral("Digitado"));
        // Holds both for a lookup given up at the change and for one that ends when its answer
        // comes in.
        ASSERT_TRUE(form.waitUntil([&] { return !form.dialog->isCompanyLookupRunning(); }));
        EXPECT_EQ(form.text("customer_name"), QStringLiteral("Digitado"));
        EXPECT_EQ(form.text("customer_street"), QString());
        // Empty means neither the success nor the failure notice: the operator is told nothing
        // about a search that no longer matters.
        EXPECT_EQ(form.notice(), QString());
    }
}

// What a save of the form shows, and the stored registration map.
TEST(CustomerFormDialogTest, SavingChecksTheFieldsAndWritesTheRegistrationMap)
{
    struct Row
    {
        const char *name;
        std::function<void(Form &)> fill;
        QString notice;
        // Object name of the field that must hold the focus after a refused save; empty skips that
        // check.
        QString focused;
        CustomerRegistration stored; // empty: nothing stored
    };
    // The keys every saved map has, present with an empty value even when nothing was typed. The
    // test compares whole maps, so a key left out or added fails it.
    const auto base = [](const QString &type) {
        return CustomerRegistration{{"type", type}, {"cep", ""},       {"state", ""},
                                    {"city", ""},   {"district", ""},  {"street", ""},
                                    {"number", ""}, {"complement", ""}};
    };
    // A company adds two keys to the common ones. Its state registration was left blank and is
    // stored as "ISENTO", not as an empty value.
    CustomerRegistration company = base(QStringLiteral("pj"));
    company.insert(QStringLiteral("fantasy_name"), QString());
    company.insert(QStringLiteral("inscricao_estadual"), QStringLiteral("ISENTO"));
    // A CPF of zeros shows how the type changes the rule: a person is saved without a document,
    // while a rural producer is refused and sent back to the document field. A new rural producer
    // may leave out the state registration, and then its map has no key for it.
    const Row rows[] = {
        {"nothing typed",
         [](Form &) {},
         QStringLiteral("Confira os campos destacados."),
         QStringLiteral("customer_name"),
         {}},
        {"a person with a CPF of zeros saves without a document",
         [](Form &f) {
             f.type("customer_name", QStringLiteral("Ana"));
             f.type("customer_document", QStringLiteral("00000000000"));
             f.type("customer_email", QStringLiteral("ana@x.com"));
         },
         QString(), QString(), base(QStringLiteral("pf"))},
        {"a rural producer with a CPF of zeros",
         [](Form &f) {
             f.click("customer_type_rural");
             f.type("customer_name", QStringLiteral("Sitio"));
             f.type("customer_document", QStringLiteral("00000000000"));
             f.type("customer_email", QStringLiteral("s@x.com"));
         },
         QStringLiteral("Confira os campos destacados."),
         QStringLiteral("customer_document"),
         {}},
        {"a new rural producer without IE",
         [](Form &f) {
             f.click("customer_type_rural");
             f.type("customer_name", QStringLiteral("Sitio"));
             f.type("customer_document", QStringLiteral("12345678901"));
             f.type("customer_email", QStringLiteral("s@x.com"));
         },
         QString(), QString(), base(QStringLiteral("rural"))},
        {"a company with a blank IE is exempt",
         [](Form &f) {
             chooseCompany(f);
             f.type("customer_name", QStringLiteral("Beta"));
             f.type("customer_email", QStringLiteral("b@x.com"));
         },
         QString(), QString(), company},
        {"an e-mail without an at sign",
         [](Form &f) {
             f.type("customer_name", QStringLiteral("Ana"));
             f.type("customer_email", QStringLiteral("ana.x.com"));
         },
         QStringLiteral("Confira os campos destacados."),
         QStringLiteral("customer_email"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        row.fill(form);
        QString savedMessage;
        // Connected before the click, because the message is sent while the save runs.
        QObject::connect(form.dialog.get(), &CustomerFormDialog::saved,
                         [&](const QString &message) { savedMessage = message; });
        form.click("customer_save");
        EXPECT_EQ(form.notice(), row.notice);
        // With nothing typed the e-mail is missing as well, yet the focus goes to the name, the
        // first field in error.
        if (!row.focused.isEmpty()) {
            ASSERT_NE(form.dialog->focusWidget(), nullptr);
            EXPECT_EQ(form.dialog->focusWidget()->objectName(), row.focused);
        }
        const QList<Customer> stored = form.data.provider.customers();
        // An empty map marks a refused save; the checks that follow need a stored customer, so the
        // row ends here.
        if (row.stored.isEmpty()) {
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        // Must stop the test on failure, since first() may not be called on an empty list.
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(savedMessage, QStringLiteral("Cliente salvo com sucesso!"));
        EXPECT_EQ(stored.first().registration(), row.stored);
        // A successful save also closes the dialog.
        EXPECT_FALSE(form.dialog->isVisible());
        // The person in the table typed eleven zeros, so the stored document must be absent and
        // not a string of zeros.
        if (row.stored.value(QStringLiteral("type")) == QLatin1String("pf")) {
            EXPECT_EQ(stored.first().cpfCnpj(), std::nullopt);
        }
    }
}

// Pasted text is filtered and cut to fit, not refused: a CNPJ keeps its characters and gets its
// punctuation back, the rural registration loses its dots, and a name ends at 60 characters.
TEST(CustomerFormDialogTest, APasteKeepsWhatTheFieldAccepts)
{
    const QString sixtyA = QString(QLatin1Char('A')).repeated(60);
    // An e followed by a combining acute accent: two UTF-16 units that read as one character. Of
    // 61 such pairs, 60 remain, which is 120 units; a limit that counted units would leave just
    // 30.
    const QString accented = QStringLiteral("e\u0301");
    struct Row
    {
        const char *name;
        const char *type; // the option clicked first
        const char *field;
        QString before; // pasted first
        bool selectAll; // the paste replaces everything
        QString pasted;
        QString expected;
    };
    const Row rows[] = {
        {"CNPJ with a trailing blank",
         "customer_type_pj",
         "customer_document",
         {},
         false,
         QStringLiteral("11.222.333/0001-81 "),
         QStringLiteral("11.222.333/0001-81")},
        {"CNPJ among words",
         "customer_type_pj",
         "customer_document",
         {},
         false,
         QStringLiteral("CNPJ: 11222333000181."),
         QStringLiteral("11.222.333/0001-81")},
        {"rural IE with dots",
         "customer_type_rural",
         "customer_rural_ie",
         {},
         false,
         QStringLiteral("123.456.789"),
         QStringLiteral("123456789")},
        {"a long name is cut to 60",
         "customer_type_pf",
         "customer_name",
         {},
         false,
         QString(QLatin1Char('A')).repeated(70),
         sixtyA},
        {"accents count as the reader sees them",
         "customer_type_pf",
         "customer_name",
         {},
         false,
         accented.repeated(61),
         accented.repeated(60)},
        {"a full name takes no more", "customer_type_pf", "customer_name", sixtyA, false,
         QStringLiteral("B"), sixtyA},
        {"a long paste over a full name", "customer_type_pf", "customer_name", sixtyA, true,
         QString(QLatin1Char('B')).repeated(70), QString(QLatin1Char('B')).repeated(60)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form;
        // The type comes first because it decides which rules the document field follows and which
        // fields are in use.
        form.click(row.type);
        QLineEdit *field = form.find(row.field);
        field->setFocus();
        field->insert(row.before);
        // Selected text is replaced by the paste, so a full name frees its 60 places and takes the
        // first 60 of the 70 pasted characters. Without the selection the full name has no room
        // even for one.
        if (row.selectAll)
            field->selectAll();
        // The clipboard is shared by the whole application, so each row sets it again right before
        // pasting.
        QGuiApplication::clipboard()->setText(row.pasted);
        field->paste();
        EXPECT_EQ(field->text(), row.expected);
    }
}

// Compares the colour the labels really draw with, so a theme that fails to reach them is noticed
// even if the messages are right.
TEST(CustomerFormDialogTest, FieldErrorsAreDrawnInTheThemesErrorColour)
{
    Form form;
    form.type("customer_cep", QStringLiteral("0131"));
    // Four digits are too few for a CEP, and asking for the search by button brings up the message
    // that typing alone does not need.
    form.click("customer_find_cep");
    // Adds the name and e-mail messages; the CEP message from the step before has to remain
    // visible beside them.
    form.click("customer_save");
    const ThemeData &theme = ApplicationTheme::current();
    for (const char *name : {"customer_name_error", "customer_email_error", "customer_cep_error"}) {
        SCOPED_TRACE(name);
        auto *error = form.find<QLabel>(name);
        ASSERT_TRUE(error->isVisible());
        // WindowText is the palette role a QLabel paints its text with.
        const QColor drawn = error->palette().color(QPalette::WindowText);
        EXPECT_EQ(drawn, theme.colors.error);
        EXPECT_NE(drawn, theme.dialog.background);
    }
    EXPECT_TRUE(fixtures::saveScreenshot(*form.dialog, QStringLiteral("customer-form-errors.png")));
}

// Three stored customers are opened for editing, each in its own Form, to check what their type
// and stored values lock, allow or demand.
TEST(CustomerFormDialogTest, EditingKeepsTheStoredRulesOfItsType)
{
    const Customer company = fixtures::sampleCustomer(
        QStringLiteral("c1"), QStringLiteral("Beta"), [](CustomerFields &f) {
            f.cpfCnpj = QStringLiteral("11222333000181");
            f.email = QStringLiteral("b@x.com");
            f.registration = {{QStringLiteral("type"), QStringLiteral("pj")},
                              {QStringLiteral("inscricao_estadual"), QStringLiteral("ISENTO")}};
        });
    {
        Form form(company);
        // The stored "ISENTO" comes back as the pressed exempt button, and the state registration
        // field is locked while it is.
        EXPECT_TRUE(form.find<QPushButton>("customer_ie_exempt")->isChecked());
        EXPECT_TRUE(form.find("customer_company_ie")->isReadOnly());
        EXPECT_EQ(form.text("customer_document"), QStringLiteral("11.222.333/0001-81"));
        auto *person = form.find<QRadioButton>("customer_type_pf");
        // A stored company cannot become a person; the tooltip gives the reason for the disabled
        // option.
        EXPECT_FALSE(person->isEnabled());
        EXPECT_EQ(person->toolTip(),
                  QStringLiteral("Não é possível alterar um cadastro de CNPJ para CPF"));
    }
    {
        const Customer longName = fixtures::sampleCustomer(
            QStringLiteral("c2"), QString(QLatin1Char('N')).repeated(61),
            [](CustomerFields &f) { f.email = QStringLiteral("n@x.com"); });
        Form form(longName);
        // A stored name is loaded uncut, although a paste into the field stops at 60. The operator
        // sees all 61 characters and the save asks for a shorter name, so no stored text is lost
        // silently.
        EXPECT_EQ(form.text("customer_name").size(), 61);
        form.click("customer_save");
        EXPECT_EQ(form.label("customer_name_error"), QStringLiteral("Use até 60 caracteres."));
        // A stored person cannot become a company either, though the next case shows that the
        // rural option stays open.
        EXPECT_FALSE(form.find<QRadioButton>("customer_type_pj")->isEnabled());
    }
    {
        // A person without a stored e-mail may stay without one; as a rural producer the edit
        // demands a state registration.
        const Customer person =
            fixtures::sampleCustomer(QStringLiteral("c3"), QStringLiteral("Ana"));
        Form form(person);
        // The provider lives inside the Form, so the customer can be stored only after the dialog
        // exists. The save below then has a customer with the id c3 to update.
        form.data.provider.createCustomer(person);
        form.click("customer_type_rural");
        EXPECT_TRUE(form.find<QLabel>("customer_rural_warning")->isVisible());
        // The person had no document, and a rural producer needs one. With it typed, the state
        // registration is what still stops the save.
        form.type("customer_document", QStringLiteral("12345678901"));
        form.click("customer_save");
        // A new rural producer saves without this value, as the save table shows; here an existing
        // customer is being changed to that type.
        EXPECT_EQ(form.label("customer_rural_ie_error"),
                  QStringLiteral("Informe a Inscrição Estadual."));
        form.type("customer_rural_ie", QStringLiteral("778899"));
        form.click("customer_save");
        EXPECT_EQ(form.data.provider.customers().first().registration().value(
                      QStringLiteral("inscricao_estadual")),
                  QStringLiteral("778899"));
    }
}

// The form remembers one document text for each side of the switch. The CNPJ side starts empty,
// and going back and forth brings each text back with its own punctuation.
TEST(CustomerFormDialogTest, SwitchingToCompanyAndBackRestoresTheTypedCpf)
{
    Form form;
    form.type("customer_document", QStringLiteral("12345678901"));
    form.click("customer_type_pj");
    EXPECT_EQ(form.text("customer_document"), QString());
    form.type("customer_document", QStringLiteral("11222333000181"));
    form.click("customer_type_pf");
    EXPECT_EQ(form.text("customer_document"), QStringLiteral("123.456.789-01"));
    form.click("customer_type_pj");
    EXPECT_EQ(form.text("customer_document"), QStringLiteral("11.222.333/0001-81"));
}

TEST(CustomerFormDialogTest, APermissionRefusalShowsItsMessageAlone)
{
    Form form;
    // Bound after the form has opened, so the refusal comes from the save and not from opening the
    // dialog.
    form.data.operators.bindSalesperson();
    form.type("customer_name", QStringLiteral("Ana"));
    form.type("customer_email", QStringLiteral("ana@x.com"));
    form.click("customer_save");
    // The fields are valid, so the permission text stands in the notice in place of the one about
    // highlighted fields.
    EXPECT_EQ(form.notice(), QStringLiteral("Acesso permitido somente a administradores."));
    EXPECT_TRUE(form.dialog->isVisible());
    // The refusal is shown by the form and not left behind in the provider as well, where it could
    // appear a second time.
    EXPECT_EQ(form.data.provider.error(), std::nullopt);
}

// Both answers are delayed so that the busy state can be seen before they arrive. The CEP search
// starts from typing and the company search from its button, and each must turn only its own
// spinner.
TEST(CustomerFormDialogTest, EachSearchButtonTurnsItsSpinnerWhileItsLookupRuns)
{
    Form form;
    form.backend.on(QStringLiteral("GET"), cepPath, delayed(FakeResponse::json(200, paulista)));
    form.backend.on(QStringLiteral("GET"), primaryPath,
                    delayed(FakeResponse::json(200, companyAnswer())));
    auto *cep = form.find<BusyButton>("customer_find_cep");
    auto *company = form.find<BusyButton>("customer_find_company");
    EXPECT_FALSE(cep->isBusy());
    // Measured before any search, for comparison with the width while the spinner turns.
    const int idleWidth = cep->width();
    form.type("customer_cep", QStringLiteral("01310100"));
    EXPECT_TRUE(cep->isBusy());
    EXPECT_FALSE(cep->isEnabled());
    // Gives a pending layout change time to take effect; without it a button that shrinks or grows
    // might still report its old width.
    QTest::qWait(20);
    EXPECT_EQ(cep->width(), idleWidth) << "the spinner takes the label's place";
    ASSERT_TRUE(form.waitUntil([&] { return !form.dialog->isCepLookupRunning(); }));
    EXPECT_FALSE(cep->isBusy());
    EXPECT_TRUE(cep->isEnabled());

    chooseCompany(form);
    form.click("customer_find_company");
    EXPECT_TRUE(company->isBusy());
    EXPECT_FALSE(company->isEnabled());
    EXPECT_FALSE(cep->isBusy()) << "only the running search turns";
    ASSERT_TRUE(form.waitUntil([&] { return !form.dialog->isCompanyLookupRunning(); }));
    EXPECT_FALSE(company->isBusy());
    EXPECT_TRUE(company->isEnabled());
}

// Paired fields stand side by side from 520 wide and one under the other below it.
TEST(CustomerFormDialogTest, BelowItsBreakPointThePairedFieldsStack)
{
    Form form;
    // The trade name and the state registration compared below are company fields, so the company
    // type has to be chosen first.
    chooseCompany(form);
    const char *const pairs[][2] = {{"customer_document", "customer_name"},
                                    {"customer_email", "customer_phone"},
                                    {"customer_fantasy_name", "customer_company_ie"},
                                    {"customer_cep", "customer_number"},
                                    {"customer_city", "customer_district"},
                                    {"customer_street", "customer_complement"}};
    // 519 and 520 pin the break to the exact pixel. The order of the widths crosses it in both
    // directions: stacked, side by side again, then stacked, so the layout must also be able to
    // return.
    for (const auto &[width, stacked] : {std::pair{840, false}, std::pair{519, true},
                                         std::pair{520, false}, std::pair{420, true}}) {
        SCOPED_TRACE(width);
        form.dialog->resize(width, 720);
        // Lets the resize and the new layout be processed before positions are read.
        QTest::qWait(20);
        for (const auto &[first, second] : pairs) {
            SCOPED_TRACE(std::string(first) + " / " + second);
            // Widget positions are relative to their own parent, so both fields are mapped to the
            // dialog before they are compared.
            const QRect a(form.find(first)->mapTo(form.dialog.get(), QPoint(0, 0)),
                          form.find(first)->size());
            const QRect b(form.find(second)->mapTo(form.dialog.get(), QPoint(0, 0)),
                          form.find(second)->size());
            // Stacked fields share a left edge, with the second starting no higher than the last
            // pixel row of the first. Otherwise the second starts to the right of the first one's
            // last column.
            if (stacked) {
                EXPECT_GE(b.top(), a.bottom());
                EXPECT_EQ(b.left(), a.left());
            } else {
                EXPECT_GT(b.left(), a.right());
            }
        }
        // A maximum of 0 means there is nothing to scroll sideways, so the content fits the width
        // in both layouts.
        EXPECT_EQ(form.find<QScrollArea>("customer_form_scroll")->horizontalScrollBar()->maximum(),
                  0)
            << "nothing stands past the dialog's right edge";
    }
    // Taken after the loop, so it shows the last width, 420, with the fields stacked.
    EXPECT_TRUE(fixtures::saveScreenshot(*form.dialog, QStringLiteral("customer_form_narrow.png")));
}

} // namespace
} // namespace pellacorda
