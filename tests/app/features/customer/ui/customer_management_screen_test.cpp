/*
 * Drives the customer list screen through real widgets and checks what a user would see. A test
 * builds a Screen, which saves its customers in a fixture store and shows the window. It then
 * finds widgets by object name, types or clicks, and compares label texts, model cells and
 * visibility. Because the screen and the test share one store and provider, a test can also write
 * a raw row, reload, and watch the screen react.
 */
#include "features/customer/ui/customer_management_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/customer/infrastructure/customer_address_lookup.h"
#include "features/customer/ui/customer_table_model.h"
#include "support/customer_provider_fixture.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <SQLiteCpp/Database.h>

namespace pellacorda {
namespace {

using fixtures::sampleCustomer;

struct Screen
{
    explicit Screen(const QList<Customer> &customers = {})
    {
        // The failed-load test compares the drawn error colour with the current theme, so a theme
        // is applied before anything is shown.
        ApplicationTheme::apply(AppTheme::lightTheme());
        // Saving comes before show() so that the load set off by showing already finds the rows.
        // Assertions right after construction then see the complete list.
        data.store.repository().saveAll(customers);
        screen.resize(1180, 640);
        screen.show();
        QApplication::processEvents(); // the first load runs once the screen is shown
    }

    // findChild matches both type and object name, so a widget of another type counts as missing.
    // With no type given it looks for a QLabel. A miss is recorded with the name, but EXPECT does
    // not end the test and null is returned, so a caller that dereferences needs an existing name.
    template <typename T = QLabel> T *find(const char *name)
    {
        auto *widget = screen.findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char *name) { return find(name)->text(); }
    QTableView *table() { return find<QTableView>("customer_table"); }
    // isVisible() is true only when the window and each container around the table are shown too.
    bool showsTable() { return table()->isVisible(); }
    // Reads the model behind the view, so row 0 is the first row left after search and status
    // filter, not the first customer saved. It suits single texts; a role that returns several
    // strings has to be read with toStringList().
    QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        return table()->model()->index(row, column).data(role).toString();
    }

    // Members are built in this order and destroyed in reverse. The screen takes the provider and
    // the lookup, so both must be declared above it to exist first and outlive it.
    fixtures::CustomerProviderFixture data;
    // The list screen asks nothing of the public services.
    CustomerAddressLookup lookup{{QUrl(), QUrl(), QUrl(), QUrl()}};
    CustomerManagementScreen screen{data.provider, lookup};
};

// Three active customers and one inactive, each lacking different data so that the table's
// fallbacks show up. In the default view rows 0, 1 and 2 are Ana, Beta and Sítio; the row numbers
// in the tests depend on this.
QList<Customer> shopCustomers()
{
    return {
        sampleCustomer(QStringLiteral("1"), QStringLiteral("Ana Souza"),
                       [](CustomerFields &f) {
                           f.cpfCnpj = QStringLiteral("12345678901");
                           f.email = QStringLiteral("ana@email.com");
                           f.phone = QStringLiteral("11987654321");
                           f.registration = {
                               {QStringLiteral("type"), QStringLiteral("pf")},
                               {QStringLiteral("city"), QStringLiteral("São Paulo")},
                               {QStringLiteral("state"), QStringLiteral("SP")},
                               {QStringLiteral("district"), QStringLiteral("Bela Vista")},
                               {QStringLiteral("cep"), QStringLiteral("01310-100")}};
                       }),
        sampleCustomer(QStringLiteral("2"), QStringLiteral("Beta Comércio Ltda"),
                       [](CustomerFields &f) {
                           // Fourteen digits and no registration map: the PJ badge has to come
                           // from the document alone.
                           f.cpfCnpj = QStringLiteral("11222333000181");
                           f.phone = QStringLiteral("1133334444");
                       }),
        sampleCustomer(QStringLiteral("3"), QStringLiteral("Sítio Boa Vista"),
                       [](CustomerFields &f) {
                           f.cpfCnpj = QStringLiteral("98765432100");
                           f.registration = {{QStringLiteral("type"), QStringLiteral("rural")},
                                             {QStringLiteral("city"), QStringLiteral("Campinas")}};
                       }),
        sampleCustomer(QStringLiteral("4"), QStringLiteral("Carlos Antigo"),
                       [](CustomerFields &f) {
                           f.isActive = false;
                           // No type here, and the badge still comes out as PF. The city is the
                           // text that the search test looks for.
                           f.registration = {{QStringLiteral("city"), QStringLiteral("Santos")}};
                       }),
    };
}

TEST(CustomerManagementScreenTest, AnEmptyListShowsZeroCountsAndTheEmptyText)
{
    Screen s;
    EXPECT_EQ(s.find<QPushButton>("customer_status_active")->text(), QStringLiteral("Ativos (0)"));
    EXPECT_EQ(s.find<QPushButton>("customer_status_inactive")->text(),
              QStringLiteral("Inativos (0)"));
    // Zero takes the plural, as three does; the search test covers the singular for one.
    EXPECT_EQ(s.text("customer_count"), QStringLiteral("0 clientes encontrados"));
    EXPECT_TRUE(s.find("customer_empty")->isVisible());
}

TEST(CustomerManagementScreenTest, CellsShowDocumentsPlacesContactsAndBadges)
{
    Screen s(shopCustomers());
    ASSERT_TRUE(s.showsTable());
    // Four customers are saved but three rows are expected, because the screen starts on the
    // active ones. The two buttons still count both groups.
    ASSERT_EQ(s.table()->model()->rowCount(), 3);
    EXPECT_EQ(s.text("customer_count"), QStringLiteral("3 clientes encontrados"));
    EXPECT_EQ(s.find<QPushButton>("customer_status_active")->text(), QStringLiteral("Ativos (3)"));
    EXPECT_EQ(s.find<QPushButton>("customer_status_inactive")->text(),
              QStringLiteral("Inativos (1)"));
    using M = CustomerTableModel;
    struct Row
    {
        const char *name;
        int row;
        int column;
        int role;
        QString text;
    };
    // An e-mail takes the first contact line and pushes the phone to the second. A phone alone
    // stays on the second and leaves the first empty, while no contact at all gives a dash on the
    // first.
    const Row rows[] = {
        {"CPF formatted", 0, M::documentColumn, Qt::DisplayRole, QStringLiteral("123.456.789-01")},
        {"city and state", 0, M::placeColumn, Qt::DisplayRole, QStringLiteral("São Paulo - SP")},
        {"district and postal code", 0, M::placeColumn, M::secondLineRole,
         QStringLiteral("Bela Vista · 01310-100")},
        {"e-mail over phone", 0, M::contactColumn, M::secondLineRole,
         QStringLiteral("(11) 98765-4321")},
        {"no address from the backend", 1, M::placeColumn, Qt::DisplayRole, QStringLiteral("—")},
        {"phone alone", 1, M::contactColumn, Qt::DisplayRole, QString()},
        {"phone alone, second line", 1, M::contactColumn, M::secondLineRole,
         QStringLiteral("(11) 3333-4444")},
        {"CNPJ without a map is PJ", 1, M::clientColumn, M::badgesRole, QStringLiteral("PJ")},
        {"rural badge", 2, M::clientColumn, M::badgesRole, QStringLiteral("Rural")},
        {"city without a state", 2, M::placeColumn, Qt::DisplayRole, QStringLiteral("Campinas")},
        {"no contact", 2, M::contactColumn, Qt::DisplayRole, QStringLiteral("—")},
        {"edit tooltip", 2, M::actionsColumn, Qt::ToolTipRole, QStringLiteral("Editar")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QVariant value = s.table()->model()->index(row.row, row.column).data(row.role);
        // Badges arrive as a string list and are joined with commas, so one badge reads "PJ" and
        // two would read "PF,Inativo". Other roles convert directly to text.
        EXPECT_EQ(value.typeId() == QMetaType::QStringList ? value.toStringList().join(',')
                                                           : value.toString(),
                  row.text);
    }
    EXPECT_EQ(s.cell(0, M::clientColumn), QStringLiteral("Ana Souza"));

    EXPECT_TRUE(fixtures::saveScreenshot(s.screen, QStringLiteral("customer-list.png")));
}

TEST(CustomerManagementScreenTest, SearchAndSwitchFilterWhileTheCountsStayThoseOfTheWholeList)
{
    Screen s(shopCustomers());
    // Matches the city Santos despite the lower case. That customer is inactive, so the active
    // list becomes empty. The count is read with no event processing in between, so the filter has
    // to act within the key events.
    QTest::keyClicks(s.find<QLineEdit>("customer_search"), QStringLiteral("santos"));
    EXPECT_EQ(s.text("customer_count"), QStringLiteral("0 clientes encontrados"));
    EXPECT_TRUE(s.find("customer_empty")->isVisible());
    EXPECT_EQ(s.find<QPushButton>("customer_status_active")->text(), QStringLiteral("Ativos (3)"));

    // The search text stays in place, so the remaining row satisfies both the search and the
    // inactive filter.
    QTest::mouseClick(s.find<QPushButton>("customer_status_inactive"), Qt::LeftButton);
    EXPECT_EQ(s.text("customer_count"), QStringLiteral("1 cliente encontrado"));
    EXPECT_EQ(s.cell(0, CustomerTableModel::clientColumn), QStringLiteral("Carlos Antigo"));
    EXPECT_EQ(s.table()->model()->index(0, 0).data(CustomerTableModel::badgesRole).toStringList(),
              (QStringList{"PF", "Inativo"}));
}

TEST(CustomerManagementScreenTest, AFailedLoadKeepsThePreviousRowsUnderTheError)
{
    Screen s(shopCustomers());
    // Goes past the repository to store valid JSON that is an array, where a registration is
    // otherwise a map of keys. This one row makes the whole load fail.
    s.data.store.database().exec("INSERT INTO customer (id, name, registration_json) "
                                 "VALUES ('x', 'Xis', '[1]')");
    s.data.provider.loadCustomers();
    EXPECT_EQ(s.table()->model()->rowCount(), 3);
    EXPECT_TRUE(s.find("customer_error")->isVisible());
    EXPECT_EQ(s.text("customer_error"),
              QStringLiteral("Erro ao carregar clientes: Cadastro do cliente ilegível no banco de "
                             "dados."));
    const ThemeData &theme = ApplicationTheme::current();
    const QColor drawn = s.find("customer_error")->palette().color(QPalette::WindowText);
    EXPECT_EQ(drawn, theme.colors.error);
    // An error colour equal to the page background would pass the check above and still be
    // unreadable.
    EXPECT_NE(drawn, theme.pageBackground);
}

TEST(CustomerManagementScreenTest, TheEditButtonOpensTheFormForThatCustomer)
{
    Screen s(shopCustomers());
    const QRect cell =
        s.table()->visualRect(s.table()->model()->index(1, CustomerTableModel::actionsColumn));
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // table itself, whose headers would shift the position.
    QTest::mouseClick(s.table()->viewport(), Qt::LeftButton, {}, cell.center());
    // The dialog is looked up right after the click returns, so the form must open without
    // blocking in its own event loop.
    auto *dialog = s.screen.findChild<QDialog *>(QStringLiteral("customer_form_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Editar Cliente"));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("customer_name"))->text(),
              QStringLiteral("Beta Comércio Ltda"));
    dialog->close();
}

} // namespace
} // namespace pellacorda
