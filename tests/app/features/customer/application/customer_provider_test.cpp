/*
 * Drives the customer provider against a real store and checks three views of each outcome: the
 * exception a write throws, the error text the provider keeps, and the rows left in the database.
 * Writes go through permission and validation before they reach the store, and the provider's list
 * is then reloaded. A refused write both throws and sets the error, a missing permission throws
 * without setting it, and a failed load sets it without throwing. Each test, and each refused
 * write, starts from its own fixture, so no stored customer carries over.
 */
#include "features/customer/application/customer_provider.h"

#include "features/auth/domain/operator_failure.h"
#include "support/customer_provider_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <SQLiteCpp/Database.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::namesOf;
using fixtures::sampleCustomer;

using Customers = fixtures::CustomerProviderFixture;

// Builds a rural producer with a valid 11-digit document, so the state registration is the one
// part that varies. Without a value the key is left out of the map altogether, which is different
// from storing an empty text.
Customer rural(const QString &id, const std::optional<QString> &ie)
{
    return sampleCustomer(id, QStringLiteral("Sítio"), [&](CustomerFields &f) {
        f.cpfCnpj = QStringLiteral("12345678901");
        f.registration[QStringLiteral("type")] = QStringLiteral("rural");
        if (ie)
            f.registration[QStringLiteral("inscricao_estadual")] = *ie;
    });
}

// Works on a copy of the fields and replaces just the type and the document. Other registration
// entries stay, so a customer made by rural() with an IE still carries it after the type changes.
Customer withType(const Customer &customer, const QString &type, const QString &document)
{
    CustomerFields fields = customer.fields();
    fields.registration[QStringLiteral("type")] = type;
    fields.cpfCnpj = document;
    return Customer(fields);
}

TEST(CustomerProviderTest, CreateAndUpdateSaveReloadAndNotify)
{
    Customers c;
    // The spy has to be connected before the first write, since it records only signals emitted
    // after its construction.
    QSignalSpy changes(&c.provider, &ChangeNotifier::changed);
    const Customer ana =
        sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana"),
                       [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("123.456.789-01"); });
    c.provider.createCustomer(ana);
    EXPECT_EQ(namesOf(c.provider.customers()), QStringList{"Ana"});
    // The punctuation is gone after the save: 123.456.789-01 is listed as 12345678901.
    EXPECT_EQ(c.provider.customers().first().cpfCnpj(), QStringLiteral("12345678901"));
    // A lower bound, so extra notifications during the save and reload do not break the test.
    EXPECT_GE(changes.size(), 2);
    EXPECT_FALSE(c.provider.isLoading());

    CustomerFields edited = ana.fields();
    edited.isActive = false;
    c.provider.updateCustomer(Customer(edited));
    EXPECT_FALSE(c.provider.customers().first().isActive());
    EXPECT_EQ(c.provider.error(), std::nullopt);
    // Deactivating a customer hides it from both the active list and the search, even though it is
    // still present in customers().
    EXPECT_TRUE(c.provider.listActiveCustomers().isEmpty());
    EXPECT_TRUE(c.provider.searchCustomers(QStringLiteral("Ana")).isEmpty());
}

TEST(CustomerProviderTest, RefusedWritesChangeNothingStoredAndTellWhy)
{
    // One refused write with its two texts. The thrown failure starts with the error class, while
    // the provider's error starts with the operation and words the class differently:
    // ArgumentError becomes "Invalid argument(s)" and StateError becomes "Bad state".
    struct Row
    {
        const char *name;
        std::function<void(CustomerProvider &)> write;
        QString failure;
        std::optional<QString> error;
    };
    // Some rows capture this customer by reference, so it must be declared before them and live as
    // long as they do.
    const Customer stored = rural(QStringLiteral("r1"), QStringLiteral("123"));
    const Row rows[] = {
        {"create with a short document",
         [](CustomerProvider &p) {
             p.createCustomer(
                 sampleCustomer(QStringLiteral("n"), QStringLiteral("Novo"),
                                [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("123"); }));
         },
         QStringLiteral("ArgumentError: Informe um CPF com 11 números ou um CNPJ válido."),
         QStringLiteral("Erro ao criar cliente: Invalid argument(s): Informe um CPF com 11 números "
                        "ou um CNPJ válido.")},
        {"create with an invalid CNPJ",
         [](CustomerProvider &p) {
             p.createCustomer(
                 sampleCustomer(QStringLiteral("n"), QStringLiteral("Novo"), [](CustomerFields &f) {
                     // This has the 14 digits of a CNPJ, so a length check alone would accept it.
                     // The check digits are what is wrong: the same leading twelve digits end in
                     // 81 in the valid number used elsewhere here.
                     f.cpfCnpj = QStringLiteral("11.222.333/0001-00");
                 }));
         },
         QStringLiteral("ArgumentError: Informe um CPF com 11 números ou um CNPJ válido."),
         QStringLiteral("Erro ao criar cliente: Invalid argument(s): Informe um CPF com 11 números "
                        "ou um CNPJ válido.")},
        {"update of an id not stored",
         [](CustomerProvider &p) {
             p.updateCustomer(sampleCustomer(QStringLiteral("ghost"), QStringLiteral("X")));
         },
         QStringLiteral("StateError: Cliente não encontrado."),
         QStringLiteral("Erro ao atualizar cliente: Bad state: Cliente não encontrado.")},
        {"a rural producer never becomes a company",
         [&](CustomerProvider &p) {
             // The new document is a valid CNPJ, so the refusal can come only from the change of
             // type and not from the document check.
             p.updateCustomer(
                 withType(stored, QStringLiteral("pj"), QStringLiteral("11222333000181")));
         },
         QStringLiteral("ArgumentError: Não é possível mudar a natureza do cadastro."),
         QStringLiteral("Erro ao atualizar cliente: Invalid argument(s): Não é possível mudar a "
                        "natureza do cadastro.")},
        {"a rural producer's IE with a letter",
         [](CustomerProvider &p) {
             p.updateCustomer(rural(QStringLiteral("r1"), QStringLiteral("12A")));
         },
         QStringLiteral("ArgumentError: Informe a Inscrição Estadual do Produtor Rural."),
         QStringLiteral("Erro ao atualizar cliente: Invalid argument(s): Informe a Inscrição "
                        "Estadual do Produtor Rural.")},
        {"a rural producer's IE ending in a line break",
         [](CustomerProvider &p) {
             // In many regular expression dialects `$` also matches just before a final line
             // break. This row makes sure that "123" followed by one is not taken for plain
             // digits.
             p.updateCustomer(rural(QStringLiteral("r1"), QStringLiteral("123\n")));
         },
         QStringLiteral("ArgumentError: Informe a Inscrição Estadual do Produtor Rural."),
         QStringLiteral("Erro ao atualizar cliente: Invalid argument(s): Informe a Inscrição "
                        "Estadual do Produtor Rural.")},
        {"a rural producer without IE",
         [](CustomerProvider &p) { p.updateCustomer(rural(QStringLiteral("r1"), std::nullopt)); },
         QStringLiteral("ArgumentError: Informe a Inscrição Estadual do Produtor Rural."),
         QStringLiteral("Erro ao atualizar cliente: Invalid argument(s): Informe a Inscrição "
                        "Estadual do Produtor Rural.")},
        {"an update with a 10-digit document",
         [&](CustomerProvider &p) {
             // Moving from rural to pf is allowed in itself, so the document, one digit short of a
             // CPF, is what stops this update.
             p.updateCustomer(withType(stored, QStringLiteral("pf"), QStringLiteral("1234567890")));
         },
         QStringLiteral("ArgumentError: Informe um CPF com 11 números ou um CNPJ válido."),
         QStringLiteral("Erro ao atualizar cliente: Invalid argument(s): Informe um CPF com 11 "
                        "números ou um CNPJ válido.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new provider and store for each row, so an error or a record left by one write cannot
        // make the next row pass.
        Customers c;
        c.provider.createCustomer(stored);
        // Taken after the customer is stored and read from the database itself, so the later
        // comparison would also catch a write that was saved before it was refused.
        const QStringList before = c.store.customerRows();
        EXPECT_EQ(failureOf([&] { row.write(c.provider); }), row.failure);
        EXPECT_EQ(c.provider.error(), row.error);
        EXPECT_EQ(c.store.customerRows(), before);
    }
}

TEST(CustomerProviderTest, RegistrationTypeChangesThatAreAllowed)
{
    Customers c;
    // A new rural producer may come without an IE; a person may become rural and back.
    c.provider.createCustomer(rural(QStringLiteral("r1"), std::nullopt));
    // The update to pf is made without an IE, which shows that the demand for one does not reach
    // ordinary persons.
    c.provider.updateCustomer(withType(rural(QStringLiteral("r1"), std::nullopt),
                                       QStringLiteral("pf"), QStringLiteral("12345678901")));
    // Going back to rural is an update, and updates to that type need an IE even though creation
    // does not. Leading zeros, as in 0099, are accepted.
    c.provider.updateCustomer(rural(QStringLiteral("r1"), QStringLiteral("0099")));
    EXPECT_EQ(c.provider.customers().first().registrationType(), QStringLiteral("rural"));
    EXPECT_EQ(c.provider.error(), std::nullopt);
}

TEST(CustomerProviderTest, WritesNeedTheAdministrationPermissionAndLeaveTheErrorAlone)
{
    Customers c;
    // Must come before the writes. The other tests write without this call, so the fixture's own
    // operator has the permission that this one lacks.
    c.operators.bindSalesperson();
    // The update names an id that was never stored and must still fail for lack of permission.
    // Were the record looked up first, a "not found" error would come instead, escape the catch
    // below and fail the test.
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] {
                 c.provider.createCustomer(
                     sampleCustomer(QStringLiteral("a"), QStringLiteral("Ana")));
             },
             [&] {
                 c.provider.updateCustomer(
                     sampleCustomer(QStringLiteral("a"), QStringLiteral("Ana")));
             },
         }) {
        try {
            write();
            // Records the failure without leaving the test, so the second write is tried even when
            // the first was wrongly allowed.
            ADD_FAILURE() << "the write was allowed";
        } catch (const OperatorFailure &failure) {
            EXPECT_FALSE(failure.message().isEmpty());
        }
    }
    // A missing permission is reported by the exception alone, unlike an invalid customer, which
    // also fills error().
    EXPECT_EQ(c.provider.error(), std::nullopt);
    EXPECT_TRUE(c.store.customerRows().isEmpty());
}

TEST(CustomerProviderTest, AFailedLoadKeepsThePreviousListAndReportsTheText)
{
    Customers c;
    c.provider.createCustomer(sampleCustomer(QStringLiteral("a"), QStringLiteral("Ana")));
    // Written straight to the table, because the provider offers no way to store a registration
    // that is not JSON.
    c.store.database().exec("INSERT INTO customer (id, name, registration_json) "
                            "VALUES ('b', 'Bia', 'not json')");
    // This does not throw; the failure is reported through error(). One unreadable row fails the
    // whole load, so the list stays at Ana alone and is neither emptied nor partly refilled.
    c.provider.loadCustomers();
    EXPECT_EQ(namesOf(c.provider.customers()), QStringList{"Ana"});
    EXPECT_EQ(c.provider.error(),
              QStringLiteral("Erro ao carregar clientes: Cadastro do cliente ilegível no banco de "
                             "dados."));
    EXPECT_FALSE(c.provider.isLoading());
}

TEST(CustomerProviderTest, ManagementFilterFoldsAccentsCaseAndPunctuation)
{
    Customers c;
    // Saving through the repository bypasses the provider, so its list knows nothing of these
    // customers until loadCustomers() runs.
    c.store.repository().saveAll({
        sampleCustomer(QStringLiteral("1"), QStringLiteral("São José Ltda"),
                       [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("11222333000181"); }),
        sampleCustomer(QStringLiteral("2"), QStringLiteral("Bia"),
                       [](CustomerFields &f) {
                           f.registration = {
                               {QStringLiteral("cep"), QStringLiteral("01310-100")},
                               {QStringLiteral("district"), QStringLiteral("Bela Vista")},
                               {QStringLiteral("fantasy_name"), QStringLiteral("Doces Bia")}};
                       }),
        sampleCustomer(QStringLiteral("3"), QStringLiteral("Caio"),
                       [](CustomerFields &f) {
                           f.isActive = false;
                           f.registration = {{QStringLiteral("city"), QStringLiteral("Santos")}};
                       }),
    });
    c.provider.loadCustomers();
    struct Row
    {
        const char *name;
        QString query;
        bool active;
        QStringList found;
    };
    // Query and customer data are both reduced before a substring comparison. "222.333/0001"
    // becomes 2223330001, which lies in the middle of 11222333000181, and "01310-1" becomes
    // 013101, the start of 01310100. "./-" reduces to nothing and so behaves like an empty query.
    // Results come in name order, with Bia first although she was saved second, and the active
    // flag still applies when the text matches.
    const Row rows[] = {
        {"empty query lists the active", QString(), true, {"Bia", "São José Ltda"}},
        {"empty query, inactive", QString(), false, {"Caio"}},
        {"accents and case folded", QStringLiteral("sao jose"), true, {"São José Ltda"}},
        {"formatted CNPJ part", QStringLiteral("222.333/0001"), true, {"São José Ltda"}},
        {"formatted postal code", QStringLiteral("01310-1"), true, {"Bia"}},
        {"district", QStringLiteral("bela"), true, {"Bia"}},
        {"trade name", QStringLiteral("doces"), true, {"Bia"}},
        {"city of an inactive customer under active", QStringLiteral("santos"), true, {}},
        {"city of an inactive customer", QStringLiteral("santos"), false, {"Caio"}},
        {"punctuation only is an empty key", QStringLiteral("./-"), true, {"Bia", "São José Ltda"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(namesOf(c.provider.filterForManagement(row.query, row.active)), row.found);
    }
}

} // namespace
} // namespace pellacorda
