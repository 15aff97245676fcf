/*
 * Edits one issuer, either embedded in a page or inside a modal dialog, and stores it locally
 * before sending it to the cloud. The form builds its widgets, loads the initial values and then
 * starts tracking changes; refresh() redraws labels, visibility and busy states from the country,
 * person type and flags. Postal code and company lookups run as coroutines: generation counters
 * discard outdated answers, and edit counts protect fields changed meanwhile. Saving validates,
 * stores, syncs and emits a signal that the dialog turns into acceptance. Resumed coroutines first
 * check that the form still exists and is open.
 */
#include "features/issuer/ui/issuer_form_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "core/formatters/length_limit_formatter.h"
#include "core/formatters/masked_input_formatter.h"
#include "core/network/postal_code_lookup.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_values.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/field_error_line.h"
#include "core/widgets/input_formatter_validator.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/domain/operator_failure.h"
#include "features/issuer/application/issuer_cloud.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/domain/issuer_values.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace pellacorda {
namespace {

const QString brazil = QStringLiteral("BR");
const QString requiredText = QStringLiteral("Campo obrigatório");
const QString isento = QStringLiteral("ISENTO");
// One bound serves three places: typing, the trade name from a company lookup, and the company
// name that stands in for an empty fancy name.
constexpr qsizetype fancyNameLimit = 60;

struct CountryChoice
{
    const char *code;
    const char *label;
};
// The code is the combo box item's data and ends up in the issuer's country code; the label is
// only shown. fillInitialValues() appends a code that is missing here.
constexpr CountryChoice countryChoices[] = {
    {"BR", "Brasil (BRL)"}, {"US", "United States (USD)"},
    {"ES", "España (EUR)"}, {"PT", "Portugal (EUR)"},
    {"MX", "México (MXN)"}, {"INTL", "Outro / International (USD)"},
};

struct CrtChoice
{
    int code;
    const char *label;
};
// The code, not the position in the list, is what m_crt and the stored issuer hold, so entries may
// be reordered but not renumbered.
constexpr CrtChoice crtChoices[] = {
    {1, "Simples Nacional"},
    {2, "Simples Nacional - Excesso de Sublimite"},
    {3, "Regime Normal (Lucro Presumido / Real)"},
    {4, "MEI - Microempreendedor Individual"},
};

// Used for new issuers; an edited one keeps the currency it has. Countries without an entry get
// USD, which covers both US and INTL from the list above. The lookup is case-sensitive and relies
// on m_countryCode being in upper case.
QString defaultCurrencyForCountry(const QString &country)
{
    static const QHash<QString, QString> currencies{
        {QStringLiteral("BR"), QStringLiteral("BRL")},
        {QStringLiteral("ES"), QStringLiteral("EUR")},
        {QStringLiteral("PT"), QStringLiteral("EUR")},
        {QStringLiteral("CN"), QStringLiteral("CNY")},
        {QStringLiteral("MX"), QStringLiteral("MXN")},
    };
    return currencies.value(country, QStringLiteral("USD"));
}

// Turns an absent text and one of blanks alone into nullopt, so that callers can chain value_or().
// Other text comes back untrimmed: " a " stays " a ".
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? text : std::nullopt;
}

// Compares with '0' to '9' because QChar::isDigit() also accepts digits of other scripts. An empty
// text passes; submit() has already replaced an empty registry with ISENTO when it asks.
bool isAsciiDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// One field's input rule that follows the form's country and person type: the formatter chosen
// at each edit, or none for free text.
class ChosenFormatter : public TextInputFormatter
{
public:
    ChosenFormatter(std::vector<std::unique_ptr<TextInputFormatter>> alternatives,
                    std::function<int()> choose)
        : m_alternatives(std::move(alternatives)), m_choose(std::move(choose))
    {
    }

    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override
    {
        // The choice is made at each edit, so a new country or person type takes effect without
        // attaching another formatter. An index outside the list, such as the -1 used for foreign
        // documents and phones, lets the text through unchanged.
        const int index = m_choose();
        if (index < 0 || index >= int(m_alternatives.size()))
            return newValue;
        return m_alternatives[size_t(index)]->formatEditUpdate(oldValue, newValue);
    }

private:
    std::vector<std::unique_ptr<TextInputFormatter>> m_alternatives;
    std::function<int()> m_choose;
};

template <class... Formatters>
std::vector<std::unique_ptr<TextInputFormatter>> formatters(std::unique_ptr<Formatters>... each)
{
    // A unique_ptr cannot be copied out of an initializer list, so the formatters are moved in one
    // by one. The fold keeps the argument order, which is the index that ChosenFormatter's
    // `choose` function returns.
    std::vector<std::unique_ptr<TextInputFormatter>> list;
    (list.push_back(std::move(each)), ...);
    return list;
}

std::unique_ptr<LengthLimitFormatter> limit(int maximum)
{
    return std::make_unique<LengthLimitFormatter>(maximum);
}

QWidget *sideBySide(std::initializer_list<std::pair<QWidget *, int>> widgets)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    for (const auto &[widget, stretch] : widgets)
        line->addWidget(widget, stretch, Qt::AlignTop);
    return box;
}

// A small search button at the right end inside `field`, with a spinner while its lookup runs.
BusyButton *searchButtonInside(QLineEdit *field, const QString &name, const QString &text)
{
    auto *button = new BusyButton(QString(), field);
    button->setObjectName(name);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(appIcon(QStringLiteral("search"), ApplicationTheme::current().colors.primary));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(30, 30);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; "
                                         "padding: 0; min-height: 0; min-width: 0; }"));
    auto *inside = new QHBoxLayout(field);
    inside->setContentsMargins(0, 0, 4, 0);
    inside->addStretch(1);
    inside->addWidget(button, 0, Qt::AlignVCenter);
    // Keeps typed text from running under the button. refresh() sets this margin back to 0 when it
    // hides the button, so the two values must stay in step.
    field->setTextMargins(0, 0, 32, 0);
    return button;
}

} // namespace

IssuerForm::IssuerForm(ProviderTree &providers, IssuerFormOptions options, QWidget *parent)
    : QFrame(parent), m_providers(providers), m_options(std::move(options))
{
    setObjectName(QStringLiteral("issuer_form"));
    if (m_options.isEmbedded) {
        setAttribute(Qt::WA_StyledBackground);
        setThemeRole(this, ThemeRole::card);
    }
    // The order matters. Filling needs the widgets, and watching starts after filling so that the
    // loaded texts do not count as edits or as a changed document. refresh() comes last because
    // the labels have no text until then.
    buildContent();
    fillInitialValues();
    watchCompanyFields();
    refresh();
}

IssuerForm::~IssuerForm()
{
    closeForm();
}

// Runs from the dialog's done() and again from the destructor, so the second call does nothing.
// Raising the generations outdates running lookups, and disconnecting the document and postal code
// fields keeps a late text change from reaching the form or starting a new lookup.
void IssuerForm::closeForm()
{
    if (m_closed)
        return;
    m_closed = true;
    ++m_companyGeneration;
    ++m_cepGeneration;
    for (QLineEdit *field : {m_documentField, m_companyFields[postalCodeField]})
        disconnect(field, nullptr, this, nullptr);
}

void IssuerForm::buildContent()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("issuer_form_title"));
    m_title->setWordWrap(true);
    setTextRole(m_title, TextRole::titleLarge);
    titles->addWidget(m_title);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("issuer_form_subtitle"));
    m_subtitle->setWordWrap(true);
    setTextRole(m_subtitle, TextRole::bodyMedium);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    // The close button appears under the same condition as the cancel button further down. Both
    // emit cancelled(), which the dialog turns into closing; an embedded form has no dialog to
    // close.
    if (!m_options.isMandatory && !m_options.isEmbedded) {
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("issuer_close_button"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(QStringLiteral("Fechar"));
        close->setAutoRaise(true);
        // Escape closes too; the first field, not this button, takes the focus.
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QToolButton::clicked, this, &IssuerForm::cancelled);
        header->addWidget(close, 0, Qt::AlignTop);
    }
    layout->addLayout(header);

    m_errorBanner = new ErrorBanner;
    m_errorBanner->setObjectName(QStringLiteral("issuer_error_banner"));
    layout->addWidget(m_errorBanner);

    // The fields scroll between the fixed title and buttons, so the form fits a short screen.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("issuer_form_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->setWidget(buildFields());
    layout->addWidget(m_scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // Three footers are possible: logout and save when mandatory with a callback, cancel and save
    // in an optional dialog, and save alone otherwise. refresh() therefore tests both button
    // pointers before using them.
    if (m_options.isMandatory && m_options.onLogout) {
        auto *logout = new QPushButton(QStringLiteral("Sair da Conta"));
        logout->setObjectName(QStringLiteral("issuer_mandatory_logout_button"));
        logout->setAutoDefault(false);
        setButtonKind(logout, ButtonKind::outlined);
        connect(logout, &QPushButton::clicked, this, [this] {
            if (m_options.onLogout)
                m_options.onLogout();
        });
        buttons->addWidget(logout);
        m_logoutButton = logout;
    } else if (!m_options.isMandatory && !m_options.isEmbedded) {
        auto *cancel = new QPushButton(m_options.isOnboarding ? QStringLiteral("Configurar Depois")
                                                              : QStringLiteral("Cancelar"));
        cancel->setObjectName(QStringLiteral("issuer_cancel_button"));
        cancel->setAutoDefault(false);
        setButtonKind(cancel, ButtonKind::outlined);
        connect(cancel, &QPushButton::clicked, this, &IssuerForm::cancelled);
        buttons->addWidget(cancel);
        m_cancelButton = cancel;
    }
    const QString saveLabel = m_options.isMandatory
                                  ? QStringLiteral("Cadastrar Empresa e Liberar PDV")
                                  : QStringLiteral("Salvar Emitente");
    m_saveButton = new BusyButton(saveLabel);
    m_saveButton->setObjectName(QStringLiteral("issuer_save_button"));
    m_saveButton->setBusyLabel(saveLabel);
    // A QPushButton in a QDialog is auto-default, so without this, pressing Enter in a text field
    // could trigger the save.
    m_saveButton->setAutoDefault(false);
    m_saveButton->setIcon(
        appIcon(QStringLiteral("check"), ApplicationTheme::current().colors.onPrimary));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { runDetached(submit()); });
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
}

QWidget *IssuerForm::buildFields()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    // Stacks label, input and error line in one box that can be hidden as a whole. A combo box
    // passes no field: it gets no error line and no entry in m_fieldParts, so validateFields()
    // passes it by. For the others, the order of calls here becomes the order in which the first
    // problem is searched. Most labels stay empty until refresh() writes them.
    const auto labelledBox = [this](QLineEdit *field, QWidget *shown, const QString &errorName) {
        auto *box = new QWidget;
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(4);
        auto *label = new QLabel;
        setThemeRole(label, ThemeRole::fieldLabel);
        inner->addWidget(label);
        inner->addWidget(shown ? shown : field);
        QLabel *error = nullptr;
        if (field) {
            error = fieldErrorLine(errorName);
            inner->addWidget(error);
            m_fieldParts.push_back({field, FieldParts{label, box, error}});
        }
        return std::pair{box, label};
    };
    const auto lineEdit = [](const QString &key) {
        auto *field = new QLineEdit;
        field->setObjectName(key);
        return field;
    };
    // Registers the field under its enum value, which also indexes the edit counts and last texts.
    // The document and state registry fields are created with lineEdit() alone, so they have no
    // edit count and the lookups do not fill them.
    const auto textField = [&](CompanyField which, const QString &key) {
        QLineEdit *field = lineEdit(key);
        m_companyFields[size_t(which)] = field;
        return field;
    };

    m_countryDropdown = new QComboBox;
    m_countryDropdown->setObjectName(QStringLiteral("issuer_country_dropdown"));
    for (const CountryChoice &choice : countryChoices)
        m_countryDropdown->addItem(QString::fromUtf8(choice.label),
                                   QString::fromLatin1(choice.code));
    // `activated` fires for the user's choice and not for setCurrentIndex(), so loading the
    // initial country does not run setCountry().
    connect(m_countryDropdown, &QComboBox::activated, this,
            [this](int index) { setCountry(m_countryDropdown->itemData(index).toString()); });
    auto [countryBox, countryLabel] = labelledBox(nullptr, m_countryDropdown, QString());
    countryLabel->setText(QStringLiteral("País / Country"));
    column->addWidget(countryBox);

    m_personTypeChoice = new QWidget;
    auto *segments = new QHBoxLayout(m_personTypeChoice);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *personTypes = new QButtonGroup(this);
    personTypes->setExclusive(true);
    for (const auto &[type, text, key] :
         {std::tuple{IssuerPersonType::pj, "Pessoa Jurídica (CNPJ)", "issuer_person_type_pj"},
          std::tuple{IssuerPersonType::pf, "Pessoa Física (CPF)", "issuer_person_type_pf"}}) {
        auto *option = new QPushButton(QString::fromUtf8(text));
        option->setObjectName(QString::fromLatin1(key));
        option->setAutoDefault(false);
        setButtonKind(option, ButtonKind::segmented);
        personTypes->addButton(option);
        segments->addWidget(option, 1);
        // In an exclusive group a click toggles two buttons, one off and one on. Reacting to the
        // one switched on sets the type once.
        connect(option, &QPushButton::toggled, this, [this, type = type](bool on) {
            if (on)
                setPersonType(type);
        });
        (type == IssuerPersonType::pj ? m_pjOption : m_pfOption) = option;
    }
    column->addWidget(m_personTypeChoice);

    QLineEdit *name = textField(nameField, QStringLiteral("issuer_name_field"));
    InputFormatterValidator::attach(name, limit(300));
    column->addWidget(labelledBox(name, nullptr, QStringLiteral("issuer_name_error")).first);

    QLineEdit *fancyName = textField(fancyNameField, QStringLiteral("issuer_fancy_name_field"));
    InputFormatterValidator::attach(fancyName, limit(int(fancyNameLimit)));
    m_fancyNameBox =
        labelledBox(fancyName, nullptr, QStringLiteral("issuer_fancy_name_error")).first;
    column->addWidget(m_fancyNameBox);

    m_documentField = lineEdit(QStringLiteral("issuer_doc_field"));
    // The index follows the formatter order: 0 is the CNPJ mask for a company, 1 the CPF mask for
    // a person, and -1 leaves a foreign tax number as typed.
    InputFormatterValidator::attach(
        m_documentField, std::make_unique<ChosenFormatter>(
                             formatters(std::make_unique<BrazilianDocumentInputFormatter>(true),
                                        std::make_unique<BrazilianDocumentInputFormatter>(false)),
                             [this] { return isBrazil() ? (isCompany() ? 0 : 1) : -1; }));
    m_cnpjLookupButton = searchButtonInside(m_documentField, QStringLiteral("issuer_cnpj_lookup"),
                                            QStringLiteral("Consultar CNPJ"));
    connect(m_cnpjLookupButton, &QPushButton::clicked, this,
            [this] { runDetached(lookupCompany()); });
    QWidget *documentBox =
        labelledBox(m_documentField, nullptr, QStringLiteral("issuer_doc_error")).first;
    m_stateRegistryField = lineEdit(QStringLiteral("issuer_ie_field"));
    InputFormatterValidator::attach(m_stateRegistryField, limit(20));
    m_stateRegistryBox =
        labelledBox(m_stateRegistryField, nullptr, QStringLiteral("issuer_ie_error")).first;
    column->addWidget(sideBySide({{documentBox, 3}, {m_stateRegistryBox, 2}}));

    m_crtDropdown = new QComboBox;
    m_crtDropdown->setObjectName(QStringLiteral("issuer_crt_dropdown"));
    for (const CrtChoice &choice : crtChoices)
        m_crtDropdown->addItem(QString::fromUtf8(choice.label), choice.code);
    connect(m_crtDropdown, &QComboBox::activated, this,
            [this](int index) { m_crt = m_crtDropdown->itemData(index).toInt(); });
    auto [crtBox, crtLabel] = labelledBox(nullptr, m_crtDropdown, QString());
    crtLabel->setText(QStringLiteral("Regime Tributário (CRT) *"));
    m_crtBox = crtBox;
    column->addWidget(m_crtBox);

    QLineEdit *phone = textField(phoneField, QStringLiteral("issuer_phone_field"));
    InputFormatterValidator::attach(
        phone, std::make_unique<ChosenFormatter>(
                   formatters(std::make_unique<BrazilianPhoneInputFormatter>()),
                   [this] { return isBrazil() ? 0 : -1; }));
    QLineEdit *email = textField(emailField, QStringLiteral("issuer_email_field"));
    column->addWidget(
        sideBySide({{labelledBox(phone, nullptr, QStringLiteral("issuer_phone_error")).first, 1},
                    {labelledBox(email, nullptr, QStringLiteral("issuer_email_error")).first, 1}}));

    m_addressTitle = new QLabel;
    m_addressTitle->setObjectName(QStringLiteral("issuer_address_title"));
    setTextRole(m_addressTitle, TextRole::titleMedium);
    column->addSpacing(4);
    column->addWidget(m_addressTitle);

    QLineEdit *postalCode = textField(postalCodeField, QStringLiteral("issuer_cep_field"));
    // Nine characters hold eight digits and a hyphen, as in "12345-678". Foreign codes may take 16
    // characters, letters included.
    InputFormatterValidator::attach(
        postalCode, std::make_unique<ChosenFormatter>(formatters(limit(9), limit(16)),
                                                      [this] { return isBrazil() ? 0 : 1; }));
    m_cepLookupButton = searchButtonInside(postalCode, QStringLiteral("issuer_cep_lookup_button"),
                                           QStringLiteral("Buscar CEP"));
    connect(m_cepLookupButton, &QPushButton::clicked, this, [this] { runDetached(lookupCep()); });
    QLineEdit *city = textField(cityField, QStringLiteral("issuer_city_field"));
    QLineEdit *uf = textField(ufField, QStringLiteral("issuer_uf_field"));
    // A Brazilian state is a two-letter code, while elsewhere the field may hold a full state
    // name.
    InputFormatterValidator::attach(
        uf, std::make_unique<ChosenFormatter>(formatters(limit(2), limit(30)),
                                              [this] { return isBrazil() ? 0 : 1; }));
    column->addWidget(
        sideBySide({{labelledBox(postalCode, nullptr, QStringLiteral("issuer_cep_error")).first, 2},
                    {labelledBox(city, nullptr, QStringLiteral("issuer_city_error")).first, 3},
                    {labelledBox(uf, nullptr, QStringLiteral("issuer_uf_error")).first, 1}}));

    QLineEdit *street = textField(streetField, QStringLiteral("issuer_street_field"));
    InputFormatterValidator::attach(street, limit(255));
    QLineEdit *number = textField(numberField, QStringLiteral("issuer_number_field"));
    InputFormatterValidator::attach(number, limit(60));
    column->addWidget(sideBySide(
        {{labelledBox(street, nullptr, QStringLiteral("issuer_street_error")).first, 3},
         {labelledBox(number, nullptr, QStringLiteral("issuer_number_error")).first, 1}}));

    QLineEdit *complement = textField(complementField, QStringLiteral("issuer_complement_field"));
    InputFormatterValidator::attach(complement, limit(60));
    QLineEdit *district = textField(districtField, QStringLiteral("issuer_district_field"));
    InputFormatterValidator::attach(district, limit(60));
    column->addWidget(sideBySide(
        {{labelledBox(complement, nullptr, QStringLiteral("issuer_complement_error")).first, 1},
         {labelledBox(district, nullptr, QStringLiteral("issuer_district_error")).first, 1}}));
    column->addStretch(1);
    return body;
}

// Callers use the label and error line without a null check, so a field has to pass through
// labelledBox() before it is handed to this method.
IssuerForm::FieldParts IssuerForm::partsOf(const QLineEdit *field) const
{
    for (const auto &[each, parts] : m_fieldParts) {
        if (each == field)
            return parts;
    }
    return {};
}

void IssuerForm::fillInitialValues()
{
    const std::optional<Issuer> &issuer = m_options.issuer;
    QString country = issuer ? issuer->countryCode : m_options.countryCode.value_or(brazil);
    // An edited issuer's country wins over the one in the options. " pt " becomes "PT", and a
    // blank code becomes BR, so isBrazil() and the list search work on a uniform value.
    country = country.trimmed().toUpper();
    m_countryCode = country.isEmpty() ? brazil : country;
    if (m_countryDropdown->findData(m_countryCode) < 0) {
        // A country the backend knows and the list does not still shows, and saves as it is.
        m_countryDropdown->addItem(m_countryCode, m_countryCode);
    }
    m_countryDropdown->setCurrentIndex(m_countryDropdown->findData(m_countryCode));
    // The type is set before its button is checked. The button's toggled signal then reaches
    // setPersonType() with an unchanged value and returns, instead of refreshing a half-filled
    // form.
    m_personType = issuer ? issuer->personType : IssuerPersonType::pj;
    (m_personType == IssuerPersonType::pj ? m_pjOption : m_pfOption)->setChecked(true);
    m_crt = issuer ? issuer->crt : 1;
    // An unknown code gives index -1, which leaves the list without a selection. m_crt still holds
    // the loaded value, and saving uses m_crt, not the list.
    const int crtIndex = m_crtDropdown->findData(m_crt);
    m_crtDropdown->setCurrentIndex(crtIndex);
    m_aliquotaCredito = issuer ? issuer->aliquotaCredito : 1.0;
    m_mainCnae = issuer ? issuer->mainCnae : std::nullopt;
    // The location ids are remembered with the city and state they belong to. buildAddress() hands
    // them out again only while the typed names still match.
    if (issuer) {
        m_knownCityLocationId = issuer->address.cityLocationId;
        m_knownStateLocationId = issuer->address.stateLocationId;
        m_knownCityName = issuer->address.city;
        m_knownStateCode = issuer->address.state;
    }

    const bool brazilian = isBrazil();
    const IssuerAddress address = issuer ? issuer->address : IssuerAddress{};
    // setText() leaves the caret at the end, which would scroll a long value so that its beginning
    // is out of sight.
    const auto set = [this](CompanyField field, const QString &text) {
        m_companyFields[size_t(field)]->setText(text);
        m_companyFields[size_t(field)]->setCursorPosition(0);
    };
    set(nameField, issuer ? issuer->name : QString());
    set(fancyNameField, issuer ? issuer->fancyName.value_or(QString()) : QString());
    const QString document = issuer ? issuer->document : QString();
    m_documentField->setText(brazilian ? BrazilianDocument::format(document, isCompany())
                                       : document);
    m_stateRegistryField->setText(issuer ? issuer->stateRegistry.value_or(isento) : isento);
    m_municipalRegistry = issuer ? issuer->municipalRegistry.value_or(QString()) : QString();
    // The issuer's own number comes first and the signed-in user's number is the fallback. A
    // number of blanks alone counts as missing, and the same rule holds for the email below.
    const std::optional<QString> phone =
        nonBlank(issuer ? issuer->phoneNumber : std::nullopt).has_value()
            ? issuer->phoneNumber
            : nonBlank(m_options.userPhone);
    set(phoneField, phone ? InternationalPhone::format(*phone, brazilian) : QString());
    set(emailField, nonBlank(issuer ? issuer->email : std::nullopt)
                        .value_or(m_options.userEmail.value_or(QString())));
    set(streetField, address.street);
    set(numberField, address.streetNumber);
    set(complementField, address.complement);
    set(districtField, address.district);
    set(postalCodeField, address.postalCode);
    set(cityField, address.city);
    set(ufField, address.state);
}

void IssuerForm::watchCompanyFields()
{
    for (int each = 0; each < companyFieldCount; ++each) {
        QLineEdit *field = m_companyFields[size_t(each)];
        m_lastFieldTexts[size_t(each)] = field->text();
        // Any change of the text counts, a fill by a lookup as well; the caret alone does not.
        connect(field, &QLineEdit::textChanged, this, [this, each](const QString &text) {
            if (text == m_lastFieldTexts[size_t(each)])
                return;
            m_lastFieldTexts[size_t(each)] = text;
            ++m_editCounts[size_t(each)];
        });
    }
    // The snapshots are taken before the slots are connected, because cepChanged() and
    // companyDocumentChanged() compare with them to tell a real change from a repeated signal.
    QLineEdit *postalCode = m_companyFields[postalCodeField];
    m_lastPostalCodeText = postalCode->text();
    m_lastDocumentText = m_documentField->text();
    connect(postalCode, &QLineEdit::textChanged, this, &IssuerForm::cepChanged);
    // Only the operator's typing looks a postal code up; a fill by a lookup does not.
    connect(postalCode, &QLineEdit::textEdited, this, &IssuerForm::cepEdited);
    connect(m_documentField, &QLineEdit::textChanged, this, &IssuerForm::companyDocumentChanged);
}

bool IssuerForm::isBrazil() const
{
    return m_countryCode.trimmed().toUpper() == brazil;
}

bool IssuerForm::isCompany() const
{
    return m_personType == IssuerPersonType::pj;
}

// The person type is left as it was, so returning to Brazil brings the earlier choice back. While
// the country is foreign, buildIssuer() stores pj whatever m_personType holds.
void IssuerForm::setCountry(const QString &code)
{
    if (code == m_countryCode)
        return;
    m_countryCode = code;
    setErrorText(std::nullopt);
    refresh();
}

void IssuerForm::setPersonType(IssuerPersonType type)
{
    if (type == m_personType)
        return;
    m_personType = type;
    // Running lookups were started for the other person type, so all three counters move on and
    // their answers are dropped. An outdated lookup does not clear its own busy flag, which is why
    // both flags are reset here; otherwise the spinners would keep turning.
    ++m_companyGeneration;
    ++m_cepGeneration;
    ++m_addressGeneration;
    m_pendingCep.reset();
    m_isLookingUpCompany = false;
    m_isLookingUpCep = false;
    setErrorText(std::nullopt);
    refresh();
}

// Derives what is shown from the country, person type and flags, and changes no typed value, so it
// can run after any state change. isCompany() keeps its remembered value abroad; conditions about
// companies therefore test `brazilian` as well.
void IssuerForm::refresh()
{
    const bool brazilian = isBrazil();
    const bool company = isCompany();
    const auto labelOf = [this](const QLineEdit *field) { return partsOf(field).label; };
    const auto field = [this](CompanyField which) { return m_companyFields[size_t(which)]; };

    if (m_options.isOnboarding) {
        m_title->setText(QStringLiteral("Bem-vindo! Cadastre sua Empresa (Emitente)"));
        m_subtitle->setText(
            m_options.isMandatory
                ? QStringLiteral("Cadastre os dados da sua empresa para liberar o PDV e ativar sua "
                                 "filial na nuvem.")
                : QStringLiteral("Configure os dados da sua filial para impressão de cupons e "
                                 "ativação na nuvem."));
    } else {
        m_title->setText(m_options.issuer ? QStringLiteral("Editar Dados do Emitente")
                                          : QStringLiteral("Cadastrar Emitente"));
    }
    m_subtitle->setVisible(m_options.isOnboarding);

    m_personTypeChoice->setVisible(brazilian);
    labelOf(field(nameField))
        ->setText(!brazilian ? QStringLiteral("Company Name *")
                  : company  ? QStringLiteral("Razão Social *")
                             : QStringLiteral("Nome Completo *"));
    labelOf(field(fancyNameField))
        ->setText(brazilian ? QStringLiteral("Nome Fantasia") : QStringLiteral("Trade Name (DBA)"));
    // Hidden just for a Brazilian individual. validateFields() asks about the box's visibility, so
    // hiding a box here also lifts the rules on its field.
    m_fancyNameBox->setVisible(!brazilian || company);
    labelOf(m_documentField)
        ->setText(!brazilian ? QStringLiteral("Tax ID / VAT (Optional)")
                  : company  ? QStringLiteral("CNPJ *")
                             : QStringLiteral("CPF *"));
    m_cnpjLookupButton->setVisible(brazilian && company);
    m_documentField->setTextMargins(0, 0, brazilian && company ? 32 : 0, 0);
    labelOf(m_stateRegistryField)->setText(QStringLiteral("Inscrição Estadual (ou ISENTO)"));
    m_stateRegistryBox->setVisible(brazilian && company);
    m_crtBox->setVisible(brazilian);
    labelOf(field(phoneField))
        ->setText(brazilian ? QStringLiteral("Telefone / WhatsApp *") : QStringLiteral("Phone *"));
    field(phoneField)
        ->setPlaceholderText(brazilian ? QStringLiteral("(91) 99999-9999")
                                       : QStringLiteral("+1 555 000 0000"));
    labelOf(field(emailField))->setText(QStringLiteral("Email *"));
    m_addressTitle->setText(brazilian ? QStringLiteral("Endereço do Emitente")
                                      : QStringLiteral("Company Address"));
    labelOf(field(postalCodeField))
        ->setText(brazilian ? QStringLiteral("CEP *") : QStringLiteral("Postal Code"));
    m_cepLookupButton->setVisible(brazilian);
    field(postalCodeField)->setTextMargins(0, 0, brazilian ? 32 : 0, 0);
    labelOf(field(cityField))
        ->setText(brazilian ? QStringLiteral("Cidade *") : QStringLiteral("City *"));
    labelOf(field(ufField))->setText(brazilian ? QStringLiteral("UF *") : QStringLiteral("State"));
    labelOf(field(streetField))
        ->setText(brazilian ? QStringLiteral("Logradouro / Rua *")
                            : QStringLiteral("Street Address *"));
    labelOf(field(numberField))
        ->setText(brazilian ? QStringLiteral("Número *") : QStringLiteral("Number"));
    labelOf(field(complementField))
        ->setText(brazilian ? QStringLiteral("Complemento") : QStringLiteral("Apt / Suite"));
    labelOf(field(districtField))
        ->setText(brazilian ? QStringLiteral("Bairro *") : QStringLiteral("District"));

    // While saving, the controls that change the country, look up a company or leave the form are
    // locked, so the form stays in the state that is being stored.
    m_countryDropdown->setEnabled(!m_isSaving);
    m_cnpjLookupButton->setBusy(m_isLookingUpCompany);
    m_cnpjLookupButton->setEnabled(!m_isLookingUpCompany && !m_isSaving);
    m_cepLookupButton->setBusy(m_isLookingUpCep);
    if (m_logoutButton)
        m_logoutButton->setEnabled(!m_isSaving);
    if (m_cancelButton)
        m_cancelButton->setEnabled(!m_isSaving);
    m_saveButton->setBusy(m_isSaving);
}

void IssuerForm::setErrorText(const std::optional<QString> &text)
{
    m_errorBanner->showMessage(text.value_or(QString()));
}

void IssuerForm::cepChanged()
{
    // The text is compared because one keystroke can arrive twice, through textChanged and through
    // cepEdited(); the second call must not outdate a lookup that the first one led to.
    const QString text = m_companyFields[postalCodeField]->text();
    if (text == m_lastPostalCodeText)
        return;
    m_lastPostalCodeText = text;
    // A new postal code outdates the running postal code lookup. It also raises the address
    // generation, so a company lookup still under way may fill the name and contacts but no longer
    // the address. The busy flag is cleared here because the outdated lookup will leave it alone.
    ++m_cepGeneration;
    ++m_addressGeneration;
    m_pendingCep.reset();
    if (m_isLookingUpCep) {
        m_isLookingUpCep = false;
        refresh();
    }
}

void IssuerForm::companyDocumentChanged()
{
    const QString text = m_documentField->text();
    if (text == m_lastDocumentText)
        return;
    m_lastDocumentText = text;
    // Both lookups depend on the document: the company lookup asks for it, and the postal code
    // lookup compares it before filling. A changed number therefore outdates both and clears their
    // busy flags.
    ++m_companyGeneration;
    ++m_cepGeneration;
    ++m_addressGeneration;
    m_pendingCep.reset();
    if (m_isLookingUpCompany || m_isLookingUpCep) {
        m_isLookingUpCompany = false;
        m_isLookingUpCep = false;
        refresh();
    }
}

void IssuerForm::cepEdited()
{
    // The edit's own change is taken first, whichever of the two signals arrives first.
    cepChanged();
    if (!isBrazil())
        return;
    // Typing the last digit of "12345-678" gives "12345678", eight digits, and starts the lookup
    // at once. A real change has just cleared m_pendingCep, so the comparison stops only a
    // repeated signal for the same text.
    const QString digits = IssuerValues::digitsOf(m_companyFields[postalCodeField]->text());
    if (digits.size() == 8 && digits != m_pendingCep)
        runDetached(lookupCep(digits));
}

// Writes a looked-up value only if it is not blank and the field is unchanged since `counts` was
// copied. If the city had count 2 at the start and the operator typed one letter, it now has 3 and
// the typed text stays. The write itself raises the count through textChanged, so another lookup
// with an older copy will not overwrite it.
void IssuerForm::fill(CompanyField field, const QString &value, const EditCounts &counts)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || m_editCounts[size_t(field)] != counts[size_t(field)])
        return;
    QLineEdit *edit = m_companyFields[size_t(field)];
    edit->setText(trimmed);
    edit->setCursorPosition(0);
}

QCoro::Task<> IssuerForm::lookupCep(std::optional<QString> text)
{
    // Typing passes the digits in, while the search button passes nothing and the field is read. A
    // number of digits other than eight ends the call without a message.
    const QString digits =
        IssuerValues::digitsOf(text.value_or(m_companyFields[postalCodeField]->text()));
    if (digits.size() != 8)
        co_return;
    if (m_isLookingUpCep && m_pendingCep == digits)
        co_return;
    // These copies record what the answer will be valid for. Raising the postal code generation
    // outdates an earlier lookup, and raising the address generation keeps a running company
    // lookup from filling the address. The company generation is only read, so that lookup can
    // still deliver its other fields.
    const int cepGeneration = ++m_cepGeneration;
    const int addressGeneration = ++m_addressGeneration;
    const int companyGeneration = m_companyGeneration;
    const IssuerPersonType personType = m_personType;
    const QString document = BrazilianDocument::normalize(m_documentField->text());
    const EditCounts counts = m_editCounts;
    m_isLookingUpCep = true;
    m_pendingCep = digits;
    refresh();

    QPointer<IssuerForm> self(this);
    std::optional<nlohmann::ordered_json> answer;
    if (auto *postalCodes = m_providers.find<PostalCodeLookup>()) {
        try {
            answer = co_await postalCodes->lookup(digits);
        } catch (const std::exception &) {
            // The operator fills the address by hand; nothing is shown.
        }
    }
    // The form may have been destroyed during the co_await, so `self` is tested before any member
    // is read.
    if (!self || !isOpen())
        co_return;
    // The answer counts only if no newer lookup, person type, document or postal code has taken
    // over. Document and code are compared without their punctuation, so a change of formatting
    // alone does not fail these two comparisons.
    const bool current = m_cepGeneration == cepGeneration &&
                         m_addressGeneration == addressGeneration &&
                         m_companyGeneration == companyGeneration && m_personType == personType &&
                         BrazilianDocument::normalize(m_documentField->text()) == document &&
                         IssuerValues::digitsOf(m_companyFields[postalCodeField]->text()) == digits;
    if (current && answer && !PostalCodeLookup::isUnknownPostalCode(*answer)) {
        const auto member = [&answer](const char *key) {
            return JsonValues::text(*answer, key).value_or(QString()).trimmed();
        };
        // Each field is still guarded by its own edit count: a street typed during the lookup
        // stays, while the untouched district, city and state are filled.
        fill(streetField, member("logradouro"), counts);
        fill(districtField, member("bairro"), counts);
        fill(cityField, member("localidade"), counts);
        fill(ufField, member("uf").toUpper(), counts);
    }
    // Only the newest lookup may clear the flag. If lookup 4 was replaced by lookup 5, the counter
    // is 5 when the answer to 4 arrives, and the spinner goes on for 5.
    if (m_cepGeneration == cepGeneration) {
        m_isLookingUpCep = false;
        refresh();
    }
}

QCoro::Task<> IssuerForm::lookupCompany()
{
    if (!isCompany() || m_isLookingUpCompany)
        co_return;
    const QString cnpj = BrazilianDocument::normalize(m_documentField->text());
    // Rejected before a counter moves, so a wrong number does not disturb a postal code lookup
    // that is still running.
    if (!BrazilianDocument::isValidCnpj(cnpj)) {
        setErrorText(CompanyLookupTexts::invalidCnpj);
        co_return;
    }
    // A company answer brings an address of its own, so starting this lookup outdates a running
    // postal code lookup as well. That one will no longer clear its flag, so m_isLookingUpCep is
    // reset below.
    const int companyGeneration = ++m_companyGeneration;
    const int addressGeneration = ++m_addressGeneration;
    ++m_cepGeneration;
    m_pendingCep.reset();
    const EditCounts counts = m_editCounts;
    m_isLookingUpCompany = true;
    m_isLookingUpCep = false;
    setErrorText(std::nullopt);
    refresh();

    QPointer<IssuerForm> self(this);
    IssuerProvider &issuers = m_providers.read<IssuerProvider>();
    std::optional<PublicCompanyData> company;
    // The handlers only note the message. The form may be closed or gone by then, so it is shown
    // after the check that follows.
    std::optional<QString> failure;
    try {
        company = co_await issuers.lookupCompany(cnpj);
    } catch (const CompanyLookupFailure &error) {
        failure = error.message();
    } catch (const OperatorFailure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    // Returning without clearing the busy flag is right for an outdated lookup: the change of
    // document or person type that outdated it has already cleared the flag, and a newer lookup
    // may have set it again.
    if (!self || !isOpen() || m_companyGeneration != companyGeneration)
        co_return;
    // The last argument says whether the address is still this lookup's to fill. If the address
    // generation was 7 at the start and the postal code was edited meanwhile, it is now 8: name
    // and contacts are filled, the address is not.
    if (company && isCompany() && BrazilianDocument::normalize(m_documentField->text()) == cnpj)
        fillFromCompany(*company, counts, m_addressGeneration == addressGeneration);
    if (failure)
        setErrorText(failure);
    m_isLookingUpCompany = false;
    refresh();
}

void IssuerForm::fillFromCompany(const PublicCompanyData &company,
                                 const EditCounts &counts,
                                 bool address)
{
    // Every text goes through fill(), so a blank answer or a field edited meanwhile leaves what is
    // there. `address` was worked out before the call; filling the postal code below raises the
    // address generation, but no longer affects this run.
    fill(nameField, company.legalName, counts);
    fill(fancyNameField, Issuer::truncate(company.tradeName, fancyNameLimit), counts);
    if (address) {
        fill(streetField, company.street, counts);
        fill(numberField, company.number, counts);
        fill(complementField, company.complement, counts);
        fill(districtField, company.district, counts);
        fill(postalCodeField, company.postalCode, counts);
        fill(cityField, company.city, counts);
        fill(ufField, company.uf, counts);
        m_knownCityLocationId = company.cityLocationId;
        m_knownStateLocationId = company.stateLocationId;
        m_knownCityName = m_companyFields[cityField]->text().trimmed();
        m_knownStateCode = m_companyFields[ufField]->text().trimmed().toUpper();
    }
    // An answer without this code keeps the one already known from the edited issuer or an earlier
    // lookup.
    if (company.mainCnae)
        m_mainCnae = company.mainCnae;
    // fill() skips blank values but would accept a malformed one, so phone and email are checked
    // first. A value that fails leaves its field as it was.
    if (BrazilianPhone::isValid(company.phone))
        fill(phoneField, BrazilianPhone::format(company.phone), counts);
    if (company.email.contains(QLatin1Char('@')))
        fill(emailField, company.email, counts);
}

// Returns the message for one field, or nullopt when it is acceptable. Name, city, street, phone
// and email are required in every country. Number, district, postal code, state and document have
// rules only in Brazil, and fancy name, complement and state registry fall through to nullopt.
std::optional<QString> IssuerForm::problemOf(QLineEdit *field) const
{
    const bool brazilian = isBrazil();
    const QString text = field->text();
    const bool blank = text.trimmed().isEmpty();
    const auto required = [blank]() -> std::optional<QString> {
        return blank ? std::optional(requiredText) : std::nullopt;
    };
    const auto is = [this, field](CompanyField which) {
        return field == m_companyFields[size_t(which)];
    };
    if (field == m_documentField) {
        if (!brazilian)
            return std::nullopt;
        return BrazilianDocument::validationMessage(text, isCompany(), true);
    }
    if (is(nameField) || is(cityField) || is(streetField))
        return required();
    if (is(numberField) || is(districtField))
        return brazilian ? required() : std::nullopt;
    if (is(phoneField)) {
        if (blank)
            return QStringLiteral("Telefone obrigatório");
        if (!InternationalPhone::isValid(text, brazilian))
            return brazilian ? QStringLiteral("Informe 10 ou 11 números com DDD.")
                             : QStringLiteral("Informe um telefone válido.");
        return std::nullopt;
    }
    if (is(emailField)) {
        if (blank)
            return QStringLiteral("Email obrigatório");
        if (!text.contains(QLatin1Char('@')) || !text.contains(QLatin1Char('.')))
            return QStringLiteral("Informe um email válido");
        return std::nullopt;
    }
    if (is(postalCodeField) && brazilian) {
        if (blank)
            return requiredText;
        // Digits are counted instead of characters, so "12345678" and "12345-678" both pass.
        // buildAddress() stores just the digits.
        if (IssuerValues::digitsOf(text).size() != 8)
            return QStringLiteral("CEP deve ter 8 dígitos");
        return std::nullopt;
    }
    if (is(ufField) && brazilian) {
        if (blank)
            return QStringLiteral("UF obrigatória");
        if (text.trimmed().size() != 2)
            return QStringLiteral("UF inválida");
    }
    return std::nullopt;
}

// Called for fields without a problem too, since nullopt is what removes the message and the mark
// left by an earlier attempt.
void IssuerForm::showProblem(QLineEdit *field, const std::optional<QString> &problem)
{
    QLabel *error = partsOf(field).error;
    error->setText(problem.value_or(QString()));
    error->setVisible(problem.has_value());
    setFieldError(field, problem.has_value());
}

bool IssuerForm::validateFields()
{
    QWidget *first = nullptr;
    // The loop does not stop at the first problem, so one attempt marks all the faulty fields and
    // then scrolls to the first. isVisibleTo(this) asks whether the box is hidden within the form,
    // so the answer does not depend on the form itself being on screen.
    for (const auto &[field, parts] : m_fieldParts) {
        // A hidden field has no rule to meet.
        const std::optional<QString> problem =
            parts.box->isVisibleTo(this) ? problemOf(field) : std::nullopt;
        showProblem(field, problem);
        if (problem && !first)
            first = field;
    }
    if (first)
        m_scroll->ensureWidgetVisible(first);
    return !first;
}

IssuerAddress IssuerForm::buildAddress() const
{
    const auto text = [this](CompanyField which) {
        return m_companyFields[size_t(which)]->text().trimmed();
    };
    IssuerAddress address{
        .street = text(streetField),
        .streetNumber = text(numberField),
        .complement = text(complementField),
        .district = text(districtField),
        .postalCode =
            isBrazil() ? IssuerValues::digitsOf(text(postalCodeField)) : text(postalCodeField),
        .city = text(cityField),
        .state = text(ufField).toUpper(),
    };
    const std::optional<Issuer> &edited = m_options.issuer;
    // A city id is reused only with a matching state, because cities in different states can share
    // a name. If the known pair is "Belém" and "PA" and the user types another city in "PA", the
    // state id is kept and the known city id is not.
    const bool knownState = !address.state.isEmpty() && m_knownStateCode &&
                            address.state == m_knownStateCode->toUpper();
    if (!address.city.isEmpty() && m_knownCityName &&
        address.city.compare(*m_knownCityName, Qt::CaseInsensitive) == 0 && knownState)
        address.cityLocationId = m_knownCityLocationId;
    else if (edited && address.city == edited->address.city &&
             address.state == edited->address.state)
        address.cityLocationId = edited->address.cityLocationId;
    if (knownState)
        address.stateLocationId = m_knownStateLocationId;
    else if (edited && address.state == edited->address.state)
        address.stateLocationId = edited->address.stateLocationId;
    return address;
}

Issuer IssuerForm::buildIssuer(const QString &document,
                               const std::optional<QString> &stateRegistry) const
{
    const bool brazilian = isBrazil();
    const std::optional<Issuer> &edited = m_options.issuer;
    // A new issuer saved once before keeps the id and creation time of that save.
    const std::optional<Issuer> &earlier = edited ? edited : m_storedNewIssuer;
    const TimePoint now = m_options.clock();
    const QString name = m_companyFields[nameField]->text().trimmed();
    const QString fancyName = m_companyFields[fancyNameField]->text().trimmed();
    const QString phone = m_companyFields[phoneField]->text();
    const QString email = m_companyFields[emailField]->text().trimmed();
    const QString municipalRegistry = m_municipalRegistry.trimmed();

    Issuer issuer;
    issuer.id = earlier ? earlier->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    issuer.name = name;
    issuer.fancyName = Issuer::truncate(fancyName.isEmpty() ? name : fancyName, fancyNameLimit);
    issuer.document = document;
    issuer.personType = brazilian ? m_personType : IssuerPersonType::pj;
    issuer.stateRegistry = stateRegistry;
    issuer.municipalRegistry =
        brazilian && !municipalRegistry.isEmpty() ? std::optional(municipalRegistry) : std::nullopt;
    issuer.mainCnae = m_mainCnae ? m_mainCnae : (edited ? edited->mainCnae : std::nullopt);
    issuer.crt = brazilian ? m_crt : 1;
    issuer.aliquotaCredito = m_aliquotaCredito;
    issuer.phoneNumber = phone.trimmed().isEmpty()
                             ? std::nullopt
                             : std::optional(InternationalPhone::normalize(phone, brazilian));
    issuer.email = email.isEmpty() ? std::nullopt : std::optional(email);
    issuer.address = buildAddress();
    issuer.isMainCompany = true;
    issuer.isActive = true;
    issuer.syncStatus = edited && (edited->syncStatus == IssuerSyncStatus::synced ||
                                   edited->syncStatus == IssuerSyncStatus::pendingUpdate)
                            ? IssuerSyncStatus::pendingUpdate
                            : IssuerSyncStatus::pendingSync;
    issuer.countryCode = m_countryCode;
    issuer.currencyCode = edited ? edited->currencyCode : defaultCurrencyForCountry(m_countryCode);
    issuer.createdAt = earlier ? earlier->createdAt : now;
    issuer.updatedAt = now;
    return issuer;
}

QCoro::Task<> IssuerForm::submit()
{
    if (m_isSaving || !validateFields())
        co_return;
    m_isSaving = true;
    setErrorText(std::nullopt);
    refresh();
    const auto endWith = [this](const QString &text) {
        m_isSaving = false;
        setErrorText(text);
        refresh();
    };

    const bool brazilian = isBrazil();
    const QString document = brazilian ? BrazilianDocument::normalize(m_documentField->text())
                                       : m_documentField->text().trimmed();
    if (brazilian) {
        if (auto message = BrazilianDocument::validationMessage(document, isCompany(), true)) {
            endWith(*message);
            co_return;
        }
    }
    const QString typedRegistry = m_stateRegistryField->text().trimmed().toUpper();
    std::optional<QString> stateRegistry;
    if (brazilian && isCompany())
        stateRegistry = typedRegistry.isEmpty() ? isento : typedRegistry;
    else if (brazilian && !typedRegistry.isEmpty())
        stateRegistry = typedRegistry;
    if (brazilian && isCompany() && stateRegistry != isento && !isAsciiDigits(*stateRegistry)) {
        endWith(QStringLiteral("Inscrição Estadual deve conter apenas números ou ISENTO."));
        co_return;
    }

    QPointer<IssuerForm> self(this);
    IssuerProvider &issuers = m_providers.read<IssuerProvider>();
    IssuerCloud *cloud = m_providers.find<IssuerCloud>();
    const Issuer issuer = buildIssuer(document, stateRegistry);
    const bool hasCloudSession = cloud && cloud->hasSession();
    const bool silent = m_options.isMandatory && hasCloudSession;
    const bool isNew = !m_options.issuer.has_value();

    bool stored = false;
    try {
        stored = co_await issuers.saveOrUpdateIssuer(issuer, silent);
    } catch (const std::exception &refused) {
        // The permission is missing: nothing was stored.
        if (self && isOpen())
            endWith(displayTextOf(refused));
        co_return;
    }
    if (!self || !isOpen())
        co_return;
    if (!stored) {
        endWith(nonBlank(issuers.error()).value_or(QStringLiteral("Falha ao gravar emitente.")));
        co_return;
    }
    if (isNew)
        m_storedNewIssuer = issuer;

    bool cloudFailed = false;
    std::optional<QString> cloudError;
    if (hasCloudSession) {
        bool sent = false;
        try {
            sent = co_await cloud->syncIssuerWithCloud();
        } catch (const std::exception &refused) {
            cloudError = displayTextOf(refused);
        }
        if (sent && self && isOpen()) {
            consumePendingOnboarding();
            co_await issuers.load();
        } else if (!sent) {
            cloudFailed = true;
            if (!cloudError)
                cloudError = cloud->lastError();
        }
    }
    if (!self || !isOpen())
        co_return;
    if (cloudFailed && silent) {
        endWith(nonBlank(cloudError)
                    .value_or(QStringLiteral(
                        "Não foi possível cadastrar a empresa na nuvem. Verifique os dados e a "
                        "conexão e tente novamente.")));
        co_return;
    }
    consumePendingOnboarding();
    if (cloudFailed) {
        QWidget *context = window()->parentWidget() ? window()->parentWidget() : window();
        showSnackBar(context,
                     nonBlank(cloudError)
                         .value_or(QStringLiteral("Emitente salvo localmente. A criação na nuvem "
                                                  "será tentada novamente na próxima "
                                                  "sincronização.")),
                     {.kind = SnackBarKind::warning});
    }
    Q_EMIT saved();
}

void IssuerForm::consumePendingOnboarding()
{
    if (auto *auth = m_providers.find<AuthProvider>()) {
        try {
            auth->consumePendingIssuerOnboarding();
        } catch (const std::exception &) {
            // The flag only decides whether the form is offered again.
        }
    }
}

IssuerFormDialog::IssuerFormDialog(ProviderTree &providers,
                                   IssuerFormOptions options,
                                   QWidget *parent)
    : QDialog(parent)
{
    options.isEmbedded = false;
    setObjectName(QStringLiteral("issuer_form_dialog"));
    setWindowTitle(options.issuer ? QStringLiteral("Editar Dados do Emitente")
                                  : QStringLiteral("Cadastrar Emitente"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_form = new IssuerForm(providers, std::move(options), this);
    layout->addWidget(m_form);
    connect(m_form, &IssuerForm::saved, this, &QDialog::accept);
    connect(m_form, &IssuerForm::cancelled, this, [this] { done(closedByItsButton); });
    // As tall as the window it opens over allows: the fields scroll inside.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int available = parent   ? parent->window()->height()
                          : screen ? screen->availableGeometry().height()
                                   : 768;
    resize(720, std::clamp(available - 48, 360, 780));
}

void IssuerFormDialog::done(int result)
{
    // Mandatory mode has no way out but saving.
    if (result != Accepted && m_form->options().isMandatory)
        return;
    m_form->closeForm();
    QDialog::done(result);
}

QCoro::Task<bool>
IssuerFormDialog::show(ProviderTree &providers, IssuerFormOptions options, QWidget *parent)
{
    auto *dialog = new IssuerFormDialog(providers, std::move(options), parent);
    const std::optional<bool> outcome = co_await awaitDialogOutcome(dialog);
    co_return outcome.value_or(false);
}

} // namespace pellacorda
