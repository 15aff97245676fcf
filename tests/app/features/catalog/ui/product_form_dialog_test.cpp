/*
 * Opens the product form on a small catalog, fills it as an operator would and checks messages,
 * stored products and the dialog's result. FormFixture stores the products, creates the form for a
 * new or an existing one, and reads results back from the repository after a save. Saving and
 * loading the tax issuer are asynchronous, so the fixture settles after showing the form and after
 * each save. A recurring rule is that a field shown rounded must not overwrite the stored value
 * unless it was edited. Tax data depends on the issuer that a loader passes in, which each test
 * can replace.
 */
#include "features/catalog/ui/product_form_dialog.h"

#include "core/config/preferences_store.h"
#include "core/localization/locale_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "support/catalog_provider_fixture.h"
#include "support/preference_files.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pellacorda {
namespace {

using fixtures::CatalogProviderFixture;

// Builds a loader that answers at once with a fixed issuer. Values are captured by copy because
// the form calls the loader after this function has returned.
ProductTaxIssuerLoader issuerWithCrt(std::optional<int> crt, bool isBrazil = true)
{
    return [=]() -> QCoro::Task<ProductTaxIssuer> {
        co_return ProductTaxIssuer{.crt = crt, .error = std::nullopt, .isBrazil = isBrazil};
    };
}

struct FormFixture
{
    // Without an id the form opens for a new product. By default the issuer has CRT 1 and no
    // locale is given, so failures with a code appear in their raw form.
    explicit FormFixture(std::optional<const char *> editedId = std::nullopt,
                         ProductTaxIssuerLoader issuer = issuerWithCrt(1),
                         const LocaleProvider *locale = nullptr)
    {
        catalog.store({
            {"velho", "Produto Inativo",
             [](ProductFields &f) {
                 // Held by an inactive product, to show that its barcode still counts as taken.
                 f.barcode = QStringLiteral("7890001");
                 f.isActive = false;
             }},
            {"cafe", "Café",
             [](ProductFields &f) {
                 f.barcode = QStringLiteral("7890002");
                 f.code = QStringLiteral("20");
                 // Shown as 2,50, so saving the text of the field would change the price by a
                 // thousandth.
                 f.price = 2.499;
                 f.stock = 10;
                 f.syncStatus = QStringLiteral("synced");
                 // A code with its description attached, not the bare code. An edit that leaves
                 // the tax fields alone must keep it as it is.
                 f.icmsCst = QStringLiteral(
                     "102 - Tributada pelo Simples Nacional sem permissão de crédito");
                 f.wholesalePrice = 2.0;
                 f.wholesaleMinQuantity = 6;
             }},
            {"granel", "Castanha a Granel",
             [](ProductFields &f) {
                 f.code = QStringLiteral("30");
                 f.unit = QStringLiteral("KG");
                 // More decimals than the fields can show or take.
                 f.wholesalePrice = 0.125;
                 f.wholesaleMinQuantity = 10.1234;
             }},
            {"bala", "Bala avulsa",
             [](ProductFields &f) {
                 f.code = QStringLiteral("40");
                 f.price = 0.004; // shown as 0,00
             }},
        });
        std::optional<Product> product;
        // Read back from the repository so the form starts from the product as stored.
        if (editedId)
            product = catalog.repository().getProductById(QString::fromUtf8(*editedId));
        form = std::make_unique<ProductFormDialog>(
            catalog.provider(), product,
            ProductFormContext{.loadTaxIssuer = issuer, .locale = locale});
        // The form starts loading its issuer on its own; settling here lets that finish before a
        // test reads the tax fields.
        form->show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(5);
    }
    // Looks for a line edit unless another type is given. A wrong name is reported together with
    // that name, and the caller gets null.
    template <class T = QLineEdit> T *find(const char *name)
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Replaces the content with real key strokes, so the formatting a field does while typing
    // takes part: 450 typed into a price becomes 4,50. Tests that call setText instead put the
    // text in whole and raise no textEdited signal.
    void type(const char *field, const QString &text)
    {
        QLineEdit *edit = find(field);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    QString fieldError(const char *field)
    {
        // Each field's message sits in a label named after the field with _error added.
        auto *label = find<QLabel>((std::string(field) + "_error").c_str());
        // Asks whether the label would be visible if the form were, so the answer also holds after
        // an accepted save has closed the dialog.
        return label && label->isVisibleTo(form.get()) ? label->text() : QString();
    }
    QString banner()
    {
        auto *label = find<QLabel>("product_form_error_banner");
        return label->isVisibleTo(form.get()) ? label->text() : QString();
    }
    // Calls the form's save directly. Saving through the primary button is covered by the test
    // about Enter.
    void save()
    {
        form->save();
        settle();
    }
    std::optional<Product> stored(const char *id)
    {
        return catalog.repository().getProductById(QString::fromUtf8(id));
    }

    // Declared before the form so that it is destroyed after it; the form works on this fixture's
    // provider.
    CatalogProviderFixture catalog;
    std::unique_ptr<ProductFormDialog> form;
};

TEST(ProductFormDialogTest, ANewProductNeedsOnlyANameAndAPrice)
{
    FormFixture fixture;
    // Nothing is filled in yet, so both required fields must complain at once.
    fixture.save();
    EXPECT_EQ(fixture.fieldError("product_name_field"),
              QStringLiteral("Nome do produto é obrigatório"));
    EXPECT_EQ(fixture.fieldError("product_price_field"), QStringLiteral("Obrigatório"));
    // Zero is the result of a dialog that was not accepted, so the form did not close as saved.
    EXPECT_EQ(fixture.form->result(), 0);

    // Each message goes as soon as its field holds a valid value, before any new save.
    fixture.type("product_name_field", QStringLiteral("pao de queijo"));
    EXPECT_EQ(fixture.fieldError("product_name_field"), QString());
    EXPECT_EQ(fixture.fieldError("product_price_field"), QStringLiteral("Obrigatório"));
    // Digits fill the price from the right, the last two being cents.
    fixture.type("product_price_field", QStringLiteral("450"));
    EXPECT_EQ(fixture.fieldError("product_price_field"), QString());
    EXPECT_EQ(fixture.find("product_name_field")->text(), QStringLiteral("PAO DE QUEIJO"));
    EXPECT_EQ(fixture.find("product_price_field")->text(), QStringLiteral("4,50"));
    fixture.save();
    EXPECT_EQ(fixture.banner(), QString());
    EXPECT_EQ(fixture.form->result(), QDialog::Accepted);
    // The search is in lower case although the name was stored in capitals.
    const QList<Product> found =
        fixture.catalog.repository().searchProducts(QStringLiteral("pao de queijo"));
    ASSERT_EQ(found.size(), 1);
    const Product &created = found.first();
    EXPECT_EQ(created.price(), 4.5);
    // The values from here on were never entered, so they are the defaults a new product gets:
    // unit UN, no stock, category Geral, active, and no tax data or wholesale price.
    EXPECT_EQ(created.unit(), QStringLiteral("UN"));
    EXPECT_EQ(created.stock(), 0);
    EXPECT_EQ(created.category(), QStringLiteral("Geral"));
    EXPECT_TRUE(created.isActive());
    EXPECT_FALSE(created.printProductionOrder());
    EXPECT_EQ(created.wholesalePrice(), std::nullopt);
    EXPECT_EQ(created.icmsCst(), QString());
    EXPECT_EQ(created.ncm(), QString());
    EXPECT_FALSE(created.code().isEmpty()) << "an automatic code";
    EXPECT_EQ(created.syncStatus(), QStringLiteral("pending_create"));
}

TEST(ProductFormDialogTest, BadFieldsAndTakenBarcodesAreRefusedWithTheirMessages)
{
    struct Row
    {
        const char *name;
        std::function<void(FormFixture &)> fill;
        const char *field; // where the message shows, or none for the banner
        // Empty where only the presence of a message matters, as for the fractional stock.
        QString message;
    };
    // The two required values, so that a refusal comes from the field under test and not from a
    // missing name or price.
    const auto basics = [](FormFixture &f) {
        f.type("product_name_field", QStringLiteral("Caneta"));
        f.type("product_price_field", QStringLiteral("100"));
    };
    // In the last row the form is saved from the advanced tab with no name. The name's own message
    // does not stop it there; the product rules refuse it instead, and their untranslated text
    // lands in the banner.
    const Row rows[] = {
        {"a barcode an inactive product holds",
         [&](FormFixture &f) {
             basics(f);
             f.type("product_barcode_field", QStringLiteral("7890001"));
         },
         nullptr, QStringLiteral("Código de barras já cadastrado, inclusive em produto inativo.")},
        {"a wholesale section left empty",
         [&](FormFixture &f) {
             basics(f);
             f.find<QPushButton>("wholesale_toggle")->click();
         },
         "wholesale_price_field", QStringLiteral("Informe um valor maior que zero")},
        {"a fractional stock for UN",
         [&](FormFixture &f) {
             basics(f);
             f.form->showTab(1);
             f.find("product_stock_field")->setText(QStringLiteral("1,5"));
         },
         "product_stock_field", QString()},
        {"an empty name on the advanced tab reaches the product rules",
         [](FormFixture &f) { f.form->showTab(1); }, nullptr,
         QStringLiteral("Invalid argument(s): ERROR_PRODUCT_NAME_EMPTY")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        // A snapshot of the stored rows, taken before filling. Comparing it after the save proves
        // that a refusal wrote nothing.
        const QStringList before = fixture.catalog.catalog().catalogRows();
        row.fill(fixture);
        fixture.save();
        if (row.field) {
            EXPECT_FALSE(fixture.fieldError(row.field).isEmpty());
            if (!row.message.isEmpty()) {
                EXPECT_EQ(fixture.fieldError(row.field), row.message);
            }
        } else {
            EXPECT_EQ(fixture.banner(), row.message);
        }
        // A refused save must leave the form ready for another try.
        EXPECT_FALSE(fixture.form->isSaving());
        EXPECT_EQ(fixture.form->result(), 0);
        EXPECT_EQ(fixture.catalog.catalog().catalogRows(), before);
    }
    // Follows the wholesale messages from one edit to the next. After the first save each field is
    // judged again as it changes, and on its own: a valid quantity clears only its own message
    // while the price keeps its complaint.
    FormFixture wholesale;
    wholesale.find<QPushButton>("wholesale_toggle")->click();
    wholesale.save();
    EXPECT_EQ(wholesale.fieldError("wholesale_min_quantity_field"), QStringLiteral("Obrigatório"));
    // Zero replaces the message about a missing value by the one about its range.
    wholesale.type("wholesale_min_quantity_field", QStringLiteral("0"));
    EXPECT_EQ(wholesale.fieldError("wholesale_min_quantity_field"),
              QStringLiteral("A quantidade deve ser maior que zero."));
    wholesale.type("wholesale_min_quantity_field", QStringLiteral("6"));
    EXPECT_EQ(wholesale.fieldError("wholesale_min_quantity_field"), QString());
    EXPECT_EQ(wholesale.fieldError("wholesale_price_field"),
              QStringLiteral("Informe um valor maior que zero"));
    wholesale.type("wholesale_price_field", QStringLiteral("250"));
    EXPECT_EQ(wholesale.fieldError("wholesale_price_field"), QString());
}

TEST(ProductFormDialogTest, AFailureWithACodeIsToldInTheOperatorsLanguage)
{
    fixtures::PreferenceFiles files;
    PreferencesStore preferences(files.newPath());
    // The form gets only a pointer to this provider, so it and its preferences are declared before
    // the fixture and outlive it.
    LocaleProvider portuguese(preferences, QLocale(QLocale::Portuguese, QLocale::Brazil));
    FormFixture fixture(std::nullopt, issuerWithCrt(1), &portuguese);
    fixture.form->showTab(1);
    fixture.save();
    // The same refusal as the empty name above, which without a locale shows its raw code.
    EXPECT_EQ(fixture.banner(), QStringLiteral("O nome do produto não pode ser vazio."));
}

TEST(ProductFormDialogTest, AnEditKeepsWhatWasNotTouched)
{
    FormFixture fixture("cafe");
    EXPECT_EQ(fixture.find("product_price_field")->text(), QStringLiteral("2,50"));
    EXPECT_EQ(fixture.find("product_stock_field")->text(), QStringLiteral("10"));
    // The coffee has a wholesale price, so its section starts open and this click closes it.
    // Saving then clears both the price and the minimum quantity.
    fixture.find<QPushButton>("wholesale_toggle")->click(); // removes the wholesale price
    fixture.form->showTab(1);
    fixture.find("product_stock_field")->setText(QStringLiteral("7"));
    fixture.save();
    ASSERT_EQ(fixture.banner(), QString());
    const Product stored = *fixture.stored("cafe");
    EXPECT_EQ(stored.price(), 2.499) << "a price left as shown keeps its stored value";
    EXPECT_EQ(stored.stock(), 7);
    EXPECT_EQ(stored.wholesalePrice(), std::nullopt);
    EXPECT_EQ(stored.wholesaleMinQuantity(), std::nullopt);
    EXPECT_EQ(stored.icmsCst(),
              QStringLiteral("102 - Tributada pelo Simples Nacional sem permissão de crédito"))
        << "untouched tax data keeps even a legacy value";
    // The product was synced before, so the edit must mark it for sending again.
    EXPECT_EQ(stored.syncStatus(), QStringLiteral("pending_update"));
    // A stock typed over by hand is booked as a movement holding the difference in thousandths:
    // from 10 to 7 is -3000.
    EXPECT_EQ(fixture.catalog.catalog().valueOf(
                  "SELECT kind || ' ' || delta_millis FROM stock_movement WHERE product_id = ?",
                  QStringLiteral("cafe")),
              "adjustment -3000");

    // The counterpart of the kept price: once retyped, the text counts, and 251 is stored as 2.51
    // instead of 2.499.
    FormFixture retyped("cafe");
    retyped.type("product_price_field", QStringLiteral("251"));
    retyped.save();
    EXPECT_EQ(retyped.stored("cafe")->price(), 2.51);
}

TEST(ProductFormDialogTest, UntouchedWholesaleFieldsKeepTheirStoredValues)
{
    struct Row
    {
        const char *name;
        const char *field; // retyped, or none for a name-only edit
        const char *typed;
        double price;
        double minimum;
    };
    // Each field is kept or read by itself. Retyping the price as 15 cents stores 0.15 while the
    // minimum stays 10.1234, and the other way round.
    const Row rows[] = {
        {"a name-only edit", nullptr, "", 0.125, 10.1234},
        {"a retyped price is read from its text", "wholesale_price_field", "15", 0.15, 10.1234},
        {"a retyped minimum is read from its text", "wholesale_min_quantity_field", "12", 0.125,
         12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture("granel");
        // The stored 0.125 is shown rounded. Saving this text would turn it into 0.13, which the
        // first and third rows would catch.
        EXPECT_EQ(fixture.find("wholesale_price_field")->text(), QStringLiteral("0,13"));
        // The name is changed in every row, so the save has something to store even where no
        // wholesale field is touched.
        fixture.type("product_name_field", QStringLiteral("Castanha do Para"));
        if (row.field)
            fixture.type(row.field, QString::fromLatin1(row.typed));
        fixture.save();
        // A minimum with more decimals than its field can take must not be refused when nobody
        // typed it.
        ASSERT_EQ(fixture.fieldError("wholesale_min_quantity_field"), QString());
        ASSERT_EQ(fixture.banner(), QString());
        const Product stored = *fixture.stored("granel");
        EXPECT_EQ(stored.name(), QStringLiteral("CASTANHA DO PARA"));
        EXPECT_EQ(stored.wholesalePrice(), row.price);
        EXPECT_EQ(stored.wholesaleMinQuantity(), row.minimum);
    }
}

TEST(ProductFormDialogTest, AnUntouchedPriceTooSmallToShowIsSavedAsStored)
{
    const struct
    {
        const char *name;
        const char *typed; // into the price, or none
        double price;
    } rows[] = {
        {"a name-only edit", nullptr, 0.004},
        {"a price typed over it", "150", 1.5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture("bala");
        EXPECT_EQ(fixture.find("product_price_field")->text(), QStringLiteral("0,00"));
        fixture.type("product_name_field", QStringLiteral("Bala de goma"));
        // Typing over the field ends that protection: 150 is read as 1,50 and stored as 1.5.
        if (row.typed)
            fixture.type("product_price_field", QString::fromLatin1(row.typed));
        fixture.save();
        ASSERT_EQ(fixture.fieldError("product_price_field"), QString());
        ASSERT_EQ(fixture.banner(), QString());
        EXPECT_EQ(fixture.stored("bala")->price(), row.price);
    }
}

TEST(ProductFormDialogTest, EnterInAFieldNeverSavesOnlyThePrimaryButtonDoes)
{
    struct Row
    {
        const char *name;
        std::optional<const char *> editedId;
        const char *field;
        const char *typed;
    };
    // Each row would expose an unwanted save in its own way. The coffee is complete, so a save
    // would close the form and change the catalog; the new product lacks a price, so a save would
    // at least show the price message.
    const Row rows[] = {
        {"a scanner's Enter after a barcode", "cafe", "product_barcode_field", "7891234567895"},
        {"Enter in the name of a new product", std::nullopt, "product_name_field", "SUCO"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture(row.editedId);
        const QStringList before = fixture.catalog.catalog().catalogRows();
        fixture.type(row.field, QString::fromLatin1(row.typed));
        // The main Enter key and the one on the numeric pad are separate keys in Qt, so both are
        // pressed.
        QTest::keyClick(fixture.find(row.field), Qt::Key_Return);
        QTest::keyClick(fixture.find(row.field), Qt::Key_Enter);
        fixture.settle();
        EXPECT_TRUE(fixture.form->isVisible());
        EXPECT_EQ(fixture.form->result(), 0);
        EXPECT_EQ(fixture.fieldError("product_price_field"), QString()) << "no check ran";
        // The key must not alter the text either.
        EXPECT_EQ(fixture.find(row.field)->text(), QString::fromLatin1(row.typed));
        EXPECT_EQ(fixture.catalog.catalog().catalogRows(), before);
    }

    FormFixture scanned("cafe");
    scanned.type("product_barcode_field", QStringLiteral("7891234567895"));
    QTest::keyClick(scanned.find("product_barcode_field"), Qt::Key_Return);
    // The same scan followed by a deliberate save: with the focus on the button, Return does save,
    // and the scanned barcode is stored.
    auto *primary = scanned.find<QPushButton>("product_form_save");
    primary->setFocus();
    QTest::keyClick(primary, Qt::Key_Return);
    scanned.settle();
    EXPECT_EQ(scanned.form->result(), QDialog::Accepted);
    EXPECT_EQ(scanned.stored("cafe")->barcode(), QStringLiteral("7891234567895"));
}

TEST(ProductFormDialogTest, InternalBarcodesAreEan13StartingWith11)
{
    // The digits count once and three times in turn from the left: 1 + 3 = 4, and 6 is missing to
    // the next ten.
    EXPECT_EQ(ProductFormDialog::ean13CheckDigit(QStringLiteral("110000000000")),
              QStringLiteral("6"));
    for (int i = 0; i < 20; ++i) {
        const QString barcode = ProductFormDialog::generateInternalBarcode();
        ASSERT_EQ(barcode.size(), 13);
        EXPECT_TRUE(barcode.startsWith(QStringLiteral("11")));
        // Recomputes the last digit from the twelve before it, so the generator and the check
        // digit function must agree.
        EXPECT_EQ(barcode.right(1), ProductFormDialog::ean13CheckDigit(barcode.left(12)));
    }
}

TEST(ProductFormDialogTest, TheTaxSectionFollowsTheIssuersRegime)
{
    struct Row
    {
        const char *name;
        std::optional<int> crt;
        const char *code;
        // The texts expected after the code was chosen. Before that, rate, reduction and credit
        // hold 18, 5 and 2, and the base is not filled in by the test.
        QString rate, reduction, base, credit;
        bool modalityEnabled;
    };
    // The code decides which of the typed values survive. Code 102 sets all four to 0, 900 keeps
    // them and puts 100 in the base, and 20 does the same but drops the credit of 2 to 0.
    const Row rows[] = {
        {"CSOSN 102 uses no own ICMS nor credit", 1, "102", "0", "0", "0", "0", false},
        {"CSOSN 900 sets an empty base to 100 and keeps the credit", 1, "900", "18", "5", "100",
         "2", true},
        {"CST 20 keeps rate and reduction and drops the credit", 3, "20", "18", "5", "100", "0",
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture(std::nullopt, issuerWithCrt(row.crt));
        fixture.form->showTab(1);
        // Filled before the code is chosen, because the test is about what the choice does to
        // values already there.
        fixture.find("icms_rate_field")->setText(QStringLiteral("18"));
        fixture.find("icms_reduction_field")->setText(QStringLiteral("5"));
        fixture.find("icms_credit_field")->setText(QStringLiteral("2"));
        auto *section = fixture.form->findChild<ProductTaxSection *>();
        section->changeIcmsCode(QString::fromLatin1(row.code));
        EXPECT_EQ(fixture.find("icms_rate_field")->text(), row.rate);
        EXPECT_EQ(fixture.find("icms_reduction_field")->text(), row.reduction);
        EXPECT_EQ(fixture.find("icms_base_field")->text(), row.base);
        EXPECT_EQ(fixture.find("icms_credit_field")->text(), row.credit);
        EXPECT_EQ(fixture.find<QComboBox>("icms_mod_bc_list")->isEnabled(), row.modalityEnabled);
    }

    // Under CRT 3 the transition button appears only once an IBS/CBS code is chosen, and pressing
    // it fills in both rates.
    FormFixture normal(std::nullopt, issuerWithCrt(3));
    normal.form->showTab(1);
    auto *ibscbs = normal.find<QComboBox>("ibscbs_cst_list");
    auto *transition = normal.find<QPushButton>("tax_transition_button");
    EXPECT_FALSE(transition->isVisibleTo(normal.form.get()));
    ibscbs->setCurrentIndex(ibscbs->findData(QStringLiteral("000")));
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand for the form to react.
    Q_EMIT ibscbs->activated(ibscbs->currentIndex());
    ASSERT_TRUE(transition->isVisibleTo(normal.form.get()));
    transition->click();
    EXPECT_EQ(normal.find("cbs_rate_field")->text(), QStringLiteral("0,90"));
    EXPECT_EQ(normal.find("ibs_rate_field")->text(), QStringLiteral("0,10"));
}

TEST(ProductFormDialogTest, TaxDataIsGuardedByTheIssuer)
{
    struct Row
    {
        const char *name;
        // Left empty in the first row, which stands for a form that was given no way to load an
        // issuer.
        ProductTaxIssuerLoader issuer;
        QString status;
        // Whether the tax fields accept input, tested on the NCM field. It is separate from
        // whether the section is shown: outside Brazil the section is hidden while the field stays
        // enabled.
        bool editable;
        bool sectionShown;
    };
    // CRT 1 works with CSOSN codes and the other regimes here with CST. A failed load shows its
    // own error text, and an unknown regime such as 7 is named in the status but locks the fields.
    const Row rows[] = {
        {"no issuer service",
         {},
         QStringLiteral("Configure o emitente ativo para editar a tributação. Dados existentes "
                        "serão preservados."),
         false,
         true},
        {"an issuer that failed to load",
         []() -> QCoro::Task<ProductTaxIssuer> {
             co_return ProductTaxIssuer{.error = QStringLiteral("Erro ao carregar emitente: x")};
         },
         QStringLiteral("Erro ao carregar emitente: x"), false, true},
        {"an unsupported regime", issuerWithCrt(7), QStringLiteral("CRT 7 • CST do emitente ativo"),
         false, true},
        {"Simples Nacional", issuerWithCrt(1), QStringLiteral("CRT 1 • CSOSN do emitente ativo"),
         true, true},
        {"a company outside Brazil", issuerWithCrt(3, false),
         QStringLiteral("CRT 3 • CST do emitente ativo"), true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture("cafe", row.issuer);
        fixture.form->showTab(1);
        EXPECT_EQ(fixture.find<QLabel>("tax_status_line")->text(), row.status);
        EXPECT_EQ(fixture.find("product_ncm_field")->isEnabled(), row.editable);
        EXPECT_EQ(fixture.form->findChild<ProductTaxSection *>()->isVisibleTo(fixture.form.get()),
                  row.sectionShown);
    }

    FormFixture blocked("cafe", issuerWithCrt(7));
    blocked.form->showTab(1);
    // Set from code because the field is disabled under CRT 7. The save has to refuse the changed
    // tax data by itself and not rely on the disabled field.
    blocked.find("product_ncm_field")->setText(QStringLiteral("09012100"));
    blocked.save();
    EXPECT_EQ(blocked.banner(),
              QStringLiteral("Configure o emitente e seu CRT antes de alterar a tributação."));

    FormFixture invalid("cafe", issuerWithCrt(1));
    invalid.form->showTab(1);
    // An NCM has eight digits, so two are refused. The coffee's stored NCM stays empty as it was.
    invalid.find("product_ncm_field")->setText(QStringLiteral("12"));
    invalid.save();
    EXPECT_FALSE(invalid.banner().isEmpty()) << "changed tax data is validated";
    EXPECT_EQ(invalid.stored("cafe")->ncm(), QString());

    FormFixture untouched(std::nullopt, issuerWithCrt(1));
    untouched.type("product_name_field", QStringLiteral("Novo"));
    untouched.type("product_price_field", QStringLiteral("100"));
    untouched.form->showTab(1);
    // Fills the rate and empties it again. What counts as a change is the difference from the
    // starting values and not that the field was touched, so the save goes through without tax
    // checks.
    untouched.find("icms_rate_field")->setText(QStringLiteral("18"));
    untouched.find("icms_rate_field")->setText(QString());
    untouched.save();
    EXPECT_EQ(untouched.banner(), QString()) << "typed and deleted again is no change";
    EXPECT_EQ(untouched.form->result(), QDialog::Accepted);
}

// Only writes the images and checks that saving them worked; nothing is compared with an earlier
// picture.
TEST(ProductFormDialogTest, Screenshots)
{
    FormFixture create;
    create.form->resize(740, 720);
    EXPECT_TRUE(
        fixtures::saveScreenshot(*create.form, QStringLiteral("product_form_create_basic.png")));
    FormFixture edit("cafe", issuerWithCrt(1));
    edit.form->resize(740, 900);
    edit.form->showTab(1);
    // Lets the layout and queued work that follow the tab change finish before the picture is
    // taken.
    edit.settle();
    EXPECT_TRUE(
        fixtures::saveScreenshot(*edit.form, QStringLiteral("product_form_edit_advanced.png")));
}

} // namespace
} // namespace pellacorda
