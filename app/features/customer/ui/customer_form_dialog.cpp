/*
 * Builds and runs the dialog that creates or edits a customer. The widgets are made once, then
 * filled from the customer; the chosen registration type decides which fields, labels and checks
 * apply. Saving checks the fields, builds a Customer and hands it to the provider. Postal code,
 * city and company lookups run as coroutines while the form stays usable, so each tests after its
 * wait that the dialog still exists and that its answer is still wanted. Generation counters mark
 * outdated answers, and updateEnabled derives what is enabled from the current state.
 */
#include "features/customer/ui/customer_form_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "core/formatters/masked_input_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/input_formatter_validator.h"
#include "features/customer/application/customer_provider.h"
#include "features/customer/domain/customer_lookup_service.h"
#include "features/customer/domain/federative_units.h"
#include "features/customer/ui/customer_form_formatters.h"
#include "features/customer/ui/notice_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

constexpr int nameLimit = 60;
// Narrower than this, two fields side by side leave each too little room: they stack.
constexpr int sideBySideWidth = 520;

// Turns "01310-100" into "01310100". Only ASCII digits count, so the size of the result can be
// compared with the length a code must have.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    setThemeRole(label, ThemeRole::fieldLabel);
    return label;
}

QLabel *errorLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    setTextRole(label, TextRole::bodySmall);
    setThemeRole(label, ThemeRole::errorText);
    // Starts hidden, and being hidden is what later tells the form that the field shows no
    // message.
    label->hide();
    return label;
}

QLineEdit *lineEdit(const QString &name, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// A label over its field, with the field's error line under it when it has one.
QWidget *labelled(QLabel *label, QWidget *field, QLabel *error = nullptr)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label);
    column->addWidget(field);
    if (error)
        column->addWidget(error);
    return box;
}

QWidget *labelled(const QString &text, QWidget *field, QLabel *error = nullptr)
{
    return labelled(fieldLabel(text), field, error);
}

// Fields side by side; `rows` keeps their line, which stacks them on a narrow dialog.
QWidget *row(QList<QBoxLayout *> &rows, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *line = new QBoxLayout(QBoxLayout::LeftToRight, box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    // Equal stretch shares the width evenly. Top alignment keeps the fields level when one of them
    // gets an error line underneath.
    for (QWidget *widget : widgets)
        line->addWidget(widget, 1, Qt::AlignTop);
    rows.append(line);
    return box;
}

// A head over shoulders, drawn so it needs no emoji font.
QPixmap personIcon(const QColor &colour)
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The head is 10 wide and spans x 9 to 19, the shoulders are 20 wide and span x 4 to 24, so
    // both are centred on x 14 of the 28-pixel square. Chord angles are in sixteenths of a degree:
    // 180 * 16 draws the upper half of the circle, from y 15 to 25.
    painter.drawEllipse(QRectF(9, 3, 10, 10));
    painter.drawChord(QRectF(4, 15, 20, 20), 0, 180 * 16);
    return pixmap;
}

// Shows a filled-in text from its beginning, as the operator reads it.
void showText(QLineEdit *field, const QString &text)
{
    field->setText(text);
    // setText leaves the cursor at the end, which would scroll a long text to its tail.
    field->setCursorPosition(0);
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::titleMedium);
    return label;
}

} // namespace

// The type is taken from the member m_customer because the parameter has been moved from by then,
// so m_customer has to be declared before m_type. A new customer starts as a person. The widgets
// must all exist before fillFromCustomer, which writes to them.
CustomerFormDialog::CustomerFormDialog(CustomerProvider &customers,
                                       CustomerLookupService &lookup,
                                       std::optional<Customer> customer,
                                       QWidget *parent)
    : QDialog(parent)
    , m_customers(customers)
    , m_lookup(lookup)
    , m_customer(std::move(customer))
    , m_type(m_customer ? m_customer->registrationType() : CustomerType::person)
{
    setObjectName(QStringLiteral("customer_form_dialog"));
    setModal(true);
    // Set before buildForm, which copies the window title into the heading.
    setWindowTitle(m_customer ? QStringLiteral("Editar Cliente") : QStringLiteral("Novo Cliente"));
    resize(840, 720);
    buildForm();
    fillFromCustomer();
}

CustomerFormDialog::~CustomerFormDialog()
{
    // The base class still delivers the fields' events and signals (a lost focus ends an edit)
    // while it tears the children down, when this part of the dialog is already gone.
    for (QObject *child : findChildren<QObject *>()) {
        // findChildren walks the whole tree, which is needed because the fields sit in nested
        // boxes and not directly in the dialog. Only connections that end in this dialog are cut;
        // those among the children stay.
        child->removeEventFilter(this);
        disconnect(child, nullptr, this, nullptr);
    }
}

// Creates every widget and connection once, for all registration types. What depends on the type,
// such as labels, the document's validator and which rows are visible, is left to
// applyTypeToFields, so the form is not ready until that has run.
void CustomerFormDialog::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(personIcon(ApplicationTheme::current().colors.primary));
    auto *title = new QLabel(windowTitle());
    title->setObjectName(QStringLiteral("customer_form_title"));
    setTextRole(title, TextRole::titleLarge);
    m_closeButton = new QToolButton;
    m_closeButton->setObjectName(QStringLiteral("customer_form_close"));
    m_closeButton->setText(QStringLiteral("✕"));
    m_closeButton->setToolTip(QStringLiteral("Fechar"));
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(m_closeButton);
    layout->addLayout(header);

    // The fields scroll on a short screen; the title, the notice and the buttons stay in view.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("customer_form_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's own surface shows through the scrolled area.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget(scroll);
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 8, 0);
    fields->setSpacing(14);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    fields->addWidget(heading(QStringLiteral("Dados do cliente")));
    m_personOption = new QRadioButton(QStringLiteral("Pessoa Física"));
    m_personOption->setObjectName(QStringLiteral("customer_type_pf"));
    m_companyOption = new QRadioButton(QStringLiteral("Pessoa Jurídica"));
    m_companyOption->setObjectName(QStringLiteral("customer_type_pj"));
    m_ruralOption = new QRadioButton(QStringLiteral("Produtor Rural"));
    m_ruralOption->setObjectName(QStringLiteral("customer_type_rural"));
    auto *types = new QButtonGroup(this);
    // The options wrap on a narrow dialog rather than push it wider than the screen.
    auto *typeBox = new QWidget;
    auto *typeRow = new FlowLayout(typeBox);
    typeRow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[option, type] : {std::pair{m_personOption, CustomerType::person},
                                       std::pair{m_companyOption, CustomerType::company},
                                       std::pair{m_ruralOption, CustomerType::ruralProducer}}) {
        types->addButton(option);
        typeRow->addWidget(option);
        // Switching options toggles two buttons, the old one off and the new one on. Only the one
        // turned on sets the type, so each switch is handled once.
        connect(option, &QRadioButton::toggled, this, [this, type = type](bool on) {
            if (on)
                setType(type);
        });
    }
    m_activeBox = new QCheckBox(QStringLiteral("Ativo"));
    m_activeBox->setObjectName(QStringLiteral("customer_active"));
    m_activeBox->setChecked(true);
    typeRow->addWidget(m_activeBox);
    fields->addWidget(typeBox);

    m_ruralWarning = new QLabel(QStringLiteral(
        "Atenção: Para converter o cadastro para Produtor Rural, é obrigatório informar a "
        "Inscrição Estadual (IE)."));
    m_ruralWarning->setObjectName(QStringLiteral("customer_rural_warning"));
    m_ruralWarning->setWordWrap(true);
    fields->addWidget(m_ruralWarning);

    m_nameLabel = fieldLabel(QString());
    m_nameField = lineEdit(QStringLiteral("customer_name"), QString());
    InputFormatterValidator::attach(m_nameField, std::make_unique<LengthLimitFormatter>(nameLimit));
    m_nameError = errorLabel(QStringLiteral("customer_name_error"));
    m_documentLabel = fieldLabel(QString());
    m_documentField = lineEdit(QStringLiteral("customer_document"), QString());
    // Lets eventFilter see the keys of this field first, where Enter starts the company lookup.
    m_documentField->installEventFilter(this);
    m_documentError = errorLabel(QStringLiteral("customer_document_error"));
    m_findCompanyButton = new BusyButton(QStringLiteral("Buscar CNPJ"));
    m_findCompanyButton->setObjectName(QStringLiteral("customer_find_company"));
    // Push buttons in a QDialog answer Enter by default. Turning that off on this and the form's
    // other push buttons leaves the key to keyPressEvent.
    m_findCompanyButton->setAutoDefault(false);
    setButtonKind(m_findCompanyButton, ButtonKind::outlined);
    connect(m_findCompanyButton, &QPushButton::clicked, this,
            [this] { runDetached(findCompany()); });
    auto *documentWithButton = new QWidget;
    auto *documentLine = new QHBoxLayout(documentWithButton);
    documentLine->setContentsMargins(0, 0, 0, 0);
    documentLine->addWidget(m_documentField, 1);
    documentLine->addWidget(m_findCompanyButton);
    m_nameBox = labelled(m_nameLabel, m_nameField, m_nameError);
    m_documentBox = labelled(m_documentLabel, documentWithButton, m_documentError);
    // Stays empty here: applyTypeToFields puts the name and document boxes in, in the order the
    // type calls for. It joins the paired rows so that it stacks like the others.
    m_identityRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_identityRow->setSpacing(16);
    m_pairedRows.append(m_identityRow);
    fields->addLayout(m_identityRow);

    m_emailField =
        lineEdit(QStringLiteral("customer_email"), QStringLiteral("Insira aqui o e-mail"));
    m_emailError = errorLabel(QStringLiteral("customer_email_error"));
    m_phoneField =
        lineEdit(QStringLiteral("customer_phone"), QStringLiteral("Insira aqui o telefone"));
    InputFormatterValidator::attach(m_phoneField, std::make_unique<BrazilianPhoneInputFormatter>());
    fields->addWidget(
        row(m_pairedRows, {labelled(QStringLiteral("E-mail *"), m_emailField, m_emailError),
                           labelled(QStringLiteral("Tel/Cel"), m_phoneField)}));

    m_fantasyNameField = lineEdit(QStringLiteral("customer_fantasy_name"),
                                  QStringLiteral("Insira aqui o Nome Fantasia"));
    m_companyIeField =
        lineEdit(QStringLiteral("customer_company_ie"), QStringLiteral("Informe aqui"));
    m_exemptButton = new QPushButton(QStringLiteral("Isento de Inscrição Estadual"));
    m_exemptButton->setObjectName(QStringLiteral("customer_ie_exempt"));
    m_exemptButton->setAutoDefault(false);
    setButtonKind(m_exemptButton, ButtonKind::chip);
    connect(m_exemptButton, &QPushButton::toggled, this, &CustomerFormDialog::setExempt);
    auto *ieBox = new QWidget;
    auto *ieColumn = new QVBoxLayout(ieBox);
    ieColumn->setContentsMargins(0, 0, 0, 0);
    ieColumn->addWidget(labelled(QStringLiteral("Inscrição Estadual (IE)"), m_companyIeField));
    ieColumn->addWidget(m_exemptButton, 0, Qt::AlignLeft);
    m_companyRow =
        row(m_pairedRows, {labelled(QStringLiteral("Nome Fantasia"), m_fantasyNameField), ieBox});
    fields->addWidget(m_companyRow);

    // The star appears only when an existing customer is edited, which matches ruralIeProblem: a
    // new rural producer may be saved without this number.
    m_ruralIeLabel = fieldLabel(m_customer ? QStringLiteral("Inscrição Estadual (IE) *")
                                           : QStringLiteral("Inscrição Estadual (IE)"));
    m_ruralIeField = lineEdit(QStringLiteral("customer_rural_ie"),
                              QStringLiteral("Insira aqui a Inscrição Estadual"));
    InputFormatterValidator::attach(m_ruralIeField,
                                    std::make_unique<AllowedCharactersFormatter>(&isAsciiDigit));
    m_ruralIeError = errorLabel(QStringLiteral("customer_rural_ie_error"));
    // The empty widget takes the second half of the row, so the field keeps the same width as
    // those in the other pairs.
    m_ruralRow =
        row(m_pairedRows, {labelled(m_ruralIeLabel, m_ruralIeField, m_ruralIeError), new QWidget});
    fields->addWidget(m_ruralRow);

    fields->addWidget(heading(QStringLiteral("Endereço do cliente")));
    m_cepField = lineEdit(QStringLiteral("customer_cep"), QStringLiteral("00000-000"));
    InputFormatterValidator::attach(m_cepField, std::make_unique<CepInputFormatter>());
    // Only the operator's edits search; text the form fills in itself does not.
    connect(m_cepField, &QLineEdit::textEdited, this, &CustomerFormDialog::cepEdited);
    m_cepError = errorLabel(QStringLiteral("customer_cep_error"));
    m_findCepButton = new BusyButton(QStringLiteral("Buscar CEP"));
    m_findCepButton->setObjectName(QStringLiteral("customer_find_cep"));
    m_findCepButton->setAutoDefault(false);
    setButtonKind(m_findCepButton, ButtonKind::outlined);
    connect(m_findCepButton, &QPushButton::clicked, this, [this] { runDetached(findCep()); });
    auto *cepWithButton = new QWidget;
    auto *cepLine = new QHBoxLayout(cepWithButton);
    cepLine->setContentsMargins(0, 0, 0, 0);
    cepLine->addWidget(m_cepField, 1);
    cepLine->addWidget(m_findCepButton);
    m_numberField = lineEdit(QStringLiteral("customer_number"), QString());
    fields->addWidget(row(m_pairedRows, {labelled(QStringLiteral("CEP"), cepWithButton, m_cepError),
                                         labelled(QStringLiteral("Número"), m_numberField)}));

    m_automaticSearchBox = new QCheckBox(QStringLiteral("Pesquisa automática"));
    m_automaticSearchBox->setObjectName(QStringLiteral("customer_automatic_search"));
    m_automaticSearchBox->setChecked(true);
    // Turning the option on searches at once when a whole code is already there, as no further
    // edit may come to start the search.
    connect(m_automaticSearchBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on && digitsOf(m_cepField->text()).size() == 8)
            runDetached(findCep());
    });
    fields->addWidget(m_automaticSearchBox);

    m_stateList = new QComboBox;
    m_stateList->setObjectName(QStringLiteral("customer_state"));
    m_stateList->setPlaceholderText(QStringLiteral("UF"));
    // The operator sees the name while the code travels as item data; selectedState and
    // setSelectedState work on that data, not on the text or position.
    for (const FederativeUnit &unit : federativeUnits())
        m_stateList->addItem(unit.name, unit.code);
    // Index -1 means no state chosen, which shows the placeholder and is read as none by
    // selectedState.
    m_stateList->setCurrentIndex(-1);
    // activated comes only from the operator's own choice. A state set by code must not run
    // chooseState, since that would clear the city a lookup is about to fill in.
    connect(m_stateList, &QComboBox::activated, this, &CustomerFormDialog::chooseState);
    m_cityField = lineEdit(QStringLiteral("customer_city"), QString());
    m_cityMenuButton = new QToolButton;
    m_cityMenuButton->setObjectName(QStringLiteral("customer_city_menu"));
    m_cityMenuButton->setText(QStringLiteral("Selecionar cidade"));
    m_cityMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_cityMenuButton->setMenu(new QMenu(m_cityMenuButton));
    m_cityMenuButton->hide();
    auto *cityWithMenu = new QWidget;
    auto *cityLine = new QVBoxLayout(cityWithMenu);
    cityLine->setContentsMargins(0, 0, 0, 0);
    cityLine->addWidget(m_cityField);
    cityLine->addWidget(m_cityMenuButton, 0, Qt::AlignLeft);
    m_districtField = lineEdit(QStringLiteral("customer_district"), QString());
    fields->addWidget(row(m_pairedRows, {labelled(QStringLiteral("Estado"), m_stateList),
                                         labelled(QStringLiteral("Cidade"), cityWithMenu),
                                         labelled(QStringLiteral("Bairro"), m_districtField)}));

    m_streetField = lineEdit(QStringLiteral("customer_street"), QString());
    m_complementField = lineEdit(QStringLiteral("customer_complement"), QString());
    fields->addWidget(
        row(m_pairedRows, {labelled(QStringLiteral("Rua"), m_streetField),
                           labelled(QStringLiteral("Complemento (Opcional)"), m_complementField)}));

    fields->addStretch(1);
    m_notice = new NoticeBar(this);
    layout->addWidget(m_notice);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelButton->setObjectName(QStringLiteral("customer_cancel"));
    m_cancelButton->setAutoDefault(false);
    setButtonKind(m_cancelButton, ButtonKind::outlined);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(QStringLiteral("customer_save"));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &CustomerFormDialog::save);
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    layout->addLayout(footer);

    // Each checked field checks itself again when it loses the focus, and while it shows a
    // message, at every change: the message goes as soon as the text is valid.
    for (QLineEdit *field : {m_nameField, m_documentField, m_emailField, m_ruralIeField}) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] { recheck(field); });
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            // isHidden reports this label's own flag. isVisible would also be false while a parent
            // is hidden, although the label has a message to show.
            if (!errorLabelOf(field)->isHidden())
                recheck(field);
        });
    }
}

// Any field other than the first three is taken for the rural registration field, so a further
// checked field needs its own case here and in recheck.
QLabel *CustomerFormDialog::errorLabelOf(const QLineEdit *field) const
{
    if (field == m_nameField)
        return m_nameError;
    if (field == m_documentField)
        return m_documentError;
    if (field == m_emailField)
        return m_emailError;
    return m_ruralIeError;
}

// Runs the one check that belongs to the field and shows or clears its message. The other fields
// keep theirs.
void CustomerFormDialog::recheck(QLineEdit *field)
{
    const std::optional<QString> problem = field == m_nameField       ? nameProblem()
                                           : field == m_documentField ? documentProblem()
                                           : field == m_emailField    ? emailProblem()
                                                                      : ruralIeProblem();
    showProblem(field, errorLabelOf(field), problem);
}

// Writes a stored customer into the fields, or leaves them blank for a new one, then selects the
// type's option and applies the type. The last part runs in both cases, because a new form also
// needs its labels and validator set.
void CustomerFormDialog::fillFromCustomer()
{
    QRadioButton *option = m_type == CustomerType::company         ? m_companyOption
                           : m_type == CustomerType::ruralProducer ? m_ruralOption
                                                                   : m_personOption;
    if (m_customer) {
        const Customer &customer = *m_customer;
        const CustomerRegistration &registration = customer.registration();
        m_nameField->setText(customer.name());
        m_documentField->setText(BrazilianDocument::format(customer.cpfCnpj().value_or(QString())));
        m_emailField->setText(customer.email().value_or(QString()));
        m_phoneField->setText(customer.phone().value_or(QString()));
        m_activeBox->setChecked(customer.isActive());
        m_fantasyNameField->setText(registration.value(QStringLiteral("fantasy_name")));
        const QString ie = registration.value(QStringLiteral("inscricao_estadual"));
        if (m_type == CustomerType::company) {
            m_companyIeField->setText(ie);
            // Checking the button runs setExempt, which writes ISENTO again and makes the field
            // read-only. The comparison ignores case, so a stored "isento" is recognised too.
            if (ie.toUpper() == QLatin1String("ISENTO"))
                m_exemptButton->setChecked(true);
        }
        // The field takes digits alone, so a number stored with a mask is reduced first:
        // "110.042.490" becomes "110042490".
        if (m_type == CustomerType::ruralProducer)
            m_ruralIeField->setText(digitsOf(ie));
        m_cepField->setText(registration.value(QStringLiteral("cep")));
        m_numberField->setText(registration.value(QStringLiteral("number")));
        m_districtField->setText(registration.value(QStringLiteral("district")));
        m_streetField->setText(registration.value(QStringLiteral("street")));
        m_complementField->setText(registration.value(QStringLiteral("complement")));
        m_cityField->setText(registration.value(QStringLiteral("city")));
        const QString state = registration.value(QStringLiteral("state"));
        // A stored text that is no known code leaves the list without a selection, and the city
        // field then stays disabled until a state is chosen.
        if (isFederativeUnitCode(state))
            setSelectedState(state);

        const QString companyTip =
            QStringLiteral("Não é possível alterar um cadastro de CPF para Pessoa Jurídica");
        const QString personTip =
            QStringLiteral("Não é possível alterar um cadastro de CNPJ para CPF");
        // A type the customer may not change to is disabled and its tooltip says why.
        // updateEnabled applies the same rule again later, but the tooltips are set only here.
        for (const auto &[button, type, tip] :
             {std::tuple{m_personOption, CustomerType::person, personTip},
              std::tuple{m_companyOption, CustomerType::company, companyTip},
              std::tuple{m_ruralOption, CustomerType::ruralProducer, personTip}}) {
            const bool allowed = customer.allowsRegistrationType(type);
            button->setEnabled(allowed);
            button->setToolTip(allowed ? QString() : tip);
        }
    }
    {
        // m_type already holds this type, so setType would return early and set nothing up. The
        // signal is therefore silenced and applyTypeToFields called directly.
        const QSignalBlocker quiet(option);
        option->setChecked(true);
    }
    applyTypeToFields();
    // Fills the city menu for the stored state. The stored city itself stays, since loadCities
    // touches only the menu.
    if (const auto state = selectedState())
        runDetached(loadCities(*state));
}

void CustomerFormDialog::setType(const QString &type)
{
    if (type == m_type)
        return;
    const bool wasCompany = m_type == CustomerType::company;
    const bool isCompany = type == CustomerType::company;
    // Person and rural producer both use a CPF, so a switch between those two leaves the document
    // as it is.
    if (wasCompany != isCompany) {
        // Each kind of document keeps what was typed for it while the other kind is shown.
        (wasCompany ? m_asideCnpj : m_asideCpf) = m_documentField->text();
        m_documentField->setText(isCompany ? m_asideCnpj : m_asideCpf);
    }
    // Has to change before the next call, which reads the type from this member.
    m_type = type;
    applyTypeToFields();
}

// Brings labels, validator, field order and visible rows in line with m_type. It may be called any
// number of times, since each call sets these from the type and does not build on the previous
// state.
void CustomerFormDialog::applyTypeToFields()
{
    const bool company = m_type == CustomerType::company;
    const bool rural = m_type == CustomerType::ruralProducer;

    // The old validator must go before the other kind is attached. On the first call there is
    // none, and deleting a null pointer does nothing.
    delete m_documentField->validator();
    if (company)
        InputFormatterValidator::attach(m_documentField,
                                        std::make_unique<CnpjDigitsInputFormatter>());
    else
        InputFormatterValidator::attach(m_documentField,
                                        std::make_unique<BrazilianDocumentInputFormatter>(false));

    // Taking both boxes out and adding them again sets their order: a company shows its document
    // first, so that the lookup can fill in the name, while the others show the name first.
    m_identityRow->removeWidget(m_nameBox);
    m_identityRow->removeWidget(m_documentBox);
    m_identityRow->addWidget(company ? m_documentBox : m_nameBox, 1, Qt::AlignTop);
    m_identityRow->addWidget(company ? m_nameBox : m_documentBox, 1, Qt::AlignTop);

    m_nameLabel->setText(company ? QStringLiteral("Razão Social *") : QStringLiteral("Nome *"));
    m_nameField->setPlaceholderText(company ? QStringLiteral("Insira aqui a Razão Social")
                                            : QStringLiteral("Insira aqui o Nome"));
    m_documentLabel->setText(company ? QStringLiteral("CNPJ *")
                             : rural ? QStringLiteral("CPF *")
                                     : QStringLiteral("CPF"));
    m_documentField->setPlaceholderText(company ? QStringLiteral("Insira aqui o CNPJ")
                                                : QStringLiteral("Insira aqui o CPF"));
    m_findCompanyButton->setVisible(company);
    m_companyRow->setVisible(company);
    m_ruralRow->setVisible(rural);
    // Shown only while an existing person is being turned into a rural producer; a new customer or
    // one stored as rural does not get it.
    m_ruralWarning->setVisible(rural && m_customer &&
                               m_customer->registrationType() == CustomerType::person);
    // Messages about the document and the state registration were judged by the previous type's
    // rules, so they go. Those of name and e-mail stay, because their checks do not depend on the
    // type.
    m_documentError->hide();
    setFieldError(m_documentField, false);
    m_ruralIeError->hide();
    setFieldError(m_ruralIeField, false);
    updateEnabled();
}

// With nothing selected the item data is empty, and that becomes none.
std::optional<QString> CustomerFormDialog::selectedState() const
{
    const QString code = m_stateList->currentData().toString();
    return code.isEmpty() ? std::nullopt : std::optional(code);
}

// An unknown code also clears the selection, as findData then gives -1. updateEnabled follows
// because the city field can be used only with a state.
void CustomerFormDialog::setSelectedState(const std::optional<QString> &code)
{
    m_stateList->setCurrentIndex(code ? m_stateList->findData(*code) : -1);
    updateEnabled();
}

// A new state makes the typed city and the old city menu meaningless, so both are emptied before
// the new state's cities are requested.
void CustomerFormDialog::chooseState(int index)
{
    Q_UNUSED(index);
    m_cityField->clear();
    setCities({});
    // A postal-code answer still on its way would put its own state back.
    ++m_cepGeneration;
    // The outdated search returns without touching this flag, so it is cleared here; otherwise the
    // button would go on showing a running search.
    m_cepLookupRunning = false;
    updateEnabled();
    if (const auto state = selectedState())
        runDetached(loadCities(*state));
}

// Replaces the whole menu; an empty list also hides its button. Picking an entry only writes its
// text into the city field, which stays free to edit.
void CustomerFormDialog::setCities(const QStringList &cities)
{
    m_cities = cities;
    QMenu *menu = m_cityMenuButton->menu();
    menu->clear();
    for (const QString &city : cities)
        menu->addAction(city, this, [this, city] { showText(m_cityField, city); });
    m_cityMenuButton->setVisible(!cities.isEmpty());
}

// An edit removes the old message first. With automatic search on, "01310-10" has 7 digits and
// waits, while "01310-100" has 8 and starts the search.
void CustomerFormDialog::cepEdited()
{
    setCepError(std::nullopt);
    if (m_automaticSearchBox->isChecked() && digitsOf(m_cepField->text()).size() == 8)
        runDetached(findCep());
}

// The postal code is not among the fields checkFields judges, so a message here informs the
// operator but does not stop a save.
void CustomerFormDialog::setCepError(const std::optional<QString> &message)
{
    m_cepError->setText(message.value_or(QString()));
    m_cepError->setVisible(message.has_value());
    setFieldError(m_cepField, message.has_value());
}

// Turning the exemption off empties the field so that a number can be typed. Read-only is separate
// from enabled, so updateEnabled does not undo it.
void CustomerFormDialog::setExempt(bool exempt)
{
    m_companyIeField->setText(exempt ? QStringLiteral("ISENTO") : QString());
    m_companyIeField->setReadOnly(exempt);
}

void CustomerFormDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At 519 pixels the pairs stack, at 520 they stand side by side. Lines that already have the
    // right direction are left alone, which spares a new layout at every resize step.
    const QBoxLayout::Direction direction =
        width() < sideBySideWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (QBoxLayout *line : m_pairedRows) {
        if (line->direction() != direction)
            line->setDirection(direction);
    }
}

// The one place that derives what can be used from m_saving, the chosen state and the running
// lookups. Call it after changing any of these, or the widgets keep showing the old state.
void CustomerFormDialog::updateEnabled()
{
    const bool editable = !m_saving;
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_activeBox, m_nameField, m_documentField, m_emailField, m_phoneField,
             m_fantasyNameField, m_companyIeField, m_exemptButton, m_ruralIeField, m_cepField,
             m_numberField, m_automaticSearchBox, m_stateList, m_districtField, m_streetField,
             m_complementField, m_closeButton, m_cancelButton, m_cityMenuButton})
        widget->setEnabled(editable);
    // The type rule is applied again here, because enabling everything after a failed save would
    // otherwise open types this customer may not take.
    for (QRadioButton *option : {m_personOption, m_companyOption, m_ruralOption})
        option->setEnabled(
            editable &&
            (!m_customer || m_customer->allowsRegistrationType(
                                option == m_personOption    ? CustomerType::person
                                : option == m_companyOption ? CustomerType::company
                                                            : CustomerType::ruralProducer)));
    const bool hasState = selectedState().has_value();
    m_cityField->setEnabled(editable && hasState);
    m_cityField->setPlaceholderText(hasState ? QStringLiteral("Informe a cidade")
                                             : QStringLiteral("Selecione o Estado primeiro"));
    // Each search button turns its spinner in place of its label while its lookup runs, and
    // keeps its width meanwhile.
    for (const auto &[button, running] : {std::pair{m_findCepButton, m_cepLookupRunning},
                                          std::pair{m_findCompanyButton, m_companyLookupRunning}}) {
        // The width is fixed only at the moment the state changes and before setBusy, while the
        // button still has its normal look. When the lookup ends, a minimum of 0 lets the button
        // size itself again.
        if (running != button->isBusy())
            button->setMinimumWidth(running ? button->width() : 0);
        button->setBusy(running);
        button->setEnabled(editable && !running);
    }
    m_saveButton->setEnabled(editable);
    m_saveButton->setText(m_saving     ? QStringLiteral("Salvando...")
                          : m_customer ? QStringLiteral("Salvar")
                                       : QStringLiteral("Cadastrar"));
}

// Gives the document in the form in which it is checked and saved, or none. A CPF made of zeros
// alone, such as 00000000000, counts as not given. For a company the zeros are kept, so the
// validation judges them.
std::optional<QString> CustomerFormDialog::documentValue() const
{
    const QString document = BrazilianDocument::normalize(m_documentField->text());
    if (document.isEmpty())
        return std::nullopt;
    static const QRegularExpression zeros(QRegularExpression::anchoredPattern(u"0+"));
    if (m_type != CustomerType::company && zeros.match(document).hasMatch())
        return std::nullopt;
    return document;
}

std::optional<QString> CustomerFormDialog::nameProblem() const
{
    const QString name = m_nameField->text();
    if (name.trimmed().isEmpty())
        return QStringLiteral("Informe o nome.");
    // Counts the text as typed, outer spaces included, although saving trims them. 60 passes and
    // 61 does not.
    if (visibleLength(name) > nameLimit)
        return QStringLiteral("Use até 60 caracteres.");
    return std::nullopt;
}

// A company and a rural producer must give a document. For a person a missing one goes to the
// validation as an empty text, with no demand of its own here.
std::optional<QString> CustomerFormDialog::documentProblem() const
{
    const std::optional<QString> document = documentValue();
    if (!document && m_type == CustomerType::company)
        return QStringLiteral("Informe o CNPJ.");
    if (!document && m_type == CustomerType::ruralProducer)
        return QStringLiteral("Informe o CPF.");
    // A company is told about its CNPJ alone.
    return BrazilianDocument::validationMessage(
        document.value_or(QString()),
        m_type == CustomerType::company ? std::optional(true) : std::nullopt);
}

std::optional<QString> CustomerFormDialog::emailProblem() const
{
    const QString email = m_emailField->text().trimmed();
    if (email.isEmpty()) {
        // A customer stored without an e-mail can be edited without adding one. A new customer
        // needs one, and one that had an e-mail cannot be saved with it erased.
        const bool mayStayEmpty = m_customer && m_customer->email().value_or(QString()).isEmpty();
        return mayStayEmpty ? std::nullopt : std::optional(QStringLiteral("Informe o e-mail."));
    }
    // Asks for one "@" with something on each side and no spaces: "a@b" passes, "a@b@c" and "a
    // b@c" do not.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(u"[^\\s@]+@[^\\s@]+"));
    if (!shape.match(email).hasMatch())
        return QStringLiteral("Informe um e-mail válido.");
    return std::nullopt;
}

// Applies only when an existing customer is saved as a rural producer; in every other case the
// number may be missing.
std::optional<QString> CustomerFormDialog::ruralIeProblem() const
{
    if (m_type != CustomerType::ruralProducer || !m_customer)
        return std::nullopt;
    if (m_ruralIeField->text().trimmed().isEmpty())
        return QStringLiteral("Informe a Inscrição Estadual.");
    return std::nullopt;
}

void CustomerFormDialog::showProblem(QLineEdit *field,
                                     QLabel *label,
                                     const std::optional<QString> &problem)
{
    label->setText(problem.value_or(QString()));
    label->setVisible(problem.has_value());
    setFieldError(field, problem.has_value());
}

// Shows the result of all four checks before choosing, so the operator sees every problem at once.
// The field returned is the first failing one in the order name, document, e-mail, state
// registration, whatever order the type shows them in; null means the form can be saved.
QWidget *CustomerFormDialog::checkFields()
{
    const auto name = nameProblem();
    const auto document = documentProblem();
    const auto email = emailProblem();
    const auto ruralIe = ruralIeProblem();
    showProblem(m_nameField, m_nameError, name);
    showProblem(m_documentField, m_documentError, document);
    showProblem(m_emailField, m_emailError, email);
    showProblem(m_ruralIeField, m_ruralIeError, ruralIe);
    if (name)
        return m_nameField;
    if (document)
        return m_documentField;
    if (email)
        return m_emailField;
    if (ruralIe)
        return m_ruralIeField;
    return nullptr;
}

// Assembles the customer from the widgets without checking them again, so save calls it after
// checkFields has passed. Texts are trimmed here, since Customer itself does not trim.
Customer CustomerFormDialog::buildCustomer() const
{
    const auto optionalText = [](const QLineEdit *field) {
        const QString text = field->text().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    // Holding at least the type, the map is never empty, so saving from this form replaces the
    // registration stored before.
    CustomerRegistration registration{{QStringLiteral("type"), m_type}};
    if (m_type == CustomerType::ruralProducer) {
        const QString ie = digitsOf(m_ruralIeField->text());
        // Left out when empty, unlike a company's number below, for which an empty field is stored
        // as ISENTO.
        if (!ie.isEmpty())
            registration.insert(QStringLiteral("inscricao_estadual"), ie);
    }
    if (m_type == CustomerType::company) {
        registration.insert(QStringLiteral("fantasy_name"), m_fantasyNameField->text().trimmed());
        const QString ie = m_companyIeField->text().trimmed().toUpper();
        registration.insert(QStringLiteral("inscricao_estadual"),
                            ie.isEmpty() ? QStringLiteral("ISENTO") : ie);
    }
    registration.insert(QStringLiteral("cep"), m_cepField->text().trimmed());
    registration.insert(QStringLiteral("state"), selectedState().value_or(QString()));
    for (const auto &[key, field] :
         {std::pair{"city", m_cityField}, std::pair{"district", m_districtField},
          std::pair{"street", m_streetField}, std::pair{"number", m_numberField},
          std::pair{"complement", m_complementField}})
        registration.insert(QString::fromLatin1(key), field->text().trimmed());

    // An edited customer keeps its id and original id, so the save updates the same row and its
    // link to the backend stays. A new one gets a random UUID as its id.
    return Customer({
        .id = m_customer ? m_customer->id() : QUuid::createUuid().toString(QUuid::WithoutBraces),
        .originalId = m_customer ? m_customer->originalId() : std::nullopt,
        .name = m_nameField->text().trimmed(),
        .cpfCnpj = documentValue(),
        .phone = optionalText(m_phoneField),
        .email = optionalText(m_emailField),
        .isActive = m_activeBox->isChecked(),
        .registration = registration,
    });
}

// Checks, builds and stores the customer in one go, without waiting on a coroutine. The dialog
// closes only on success; any failure leaves it open with what was typed.
void CustomerFormDialog::save()
{
    if (m_saving)
        return;
    if (QWidget *failing = checkFields()) {
        failing->setFocus();
        m_notice->show(QStringLiteral("Confira os campos destacados."), NoticeBar::Kind::warning);
        return;
    }
    // Set before the provider is called, so that a second save arriving meanwhile returns at once
    // and the fields are locked.
    m_saving = true;
    updateEnabled();
    const bool editing = m_customer.has_value();
    try {
        // Built inside the try because the Customer constructor raises errors as well, which then
        // appear in the notice like those of the provider.
        const Customer customer = buildCustomer();
        if (editing)
            m_customers.updateCustomer(customer);
        else
            m_customers.createCustomer(customer);
    } catch (const std::exception &failure) {
        // Cleared before updateEnabled, which would otherwise leave the form locked and prevent
        // another attempt.
        m_saving = false;
        updateEnabled();
        m_notice->show(displayTextOf(failure), NoticeBar::Kind::failure);
        return;
    }
    m_saving = false;
    // Emitted before accept, so a directly connected listener runs while the dialog is still open.
    Q_EMIT saved(editing ? QStringLiteral("Cliente atualizado com sucesso!")
                         : QStringLiteral("Cliente salvo com sucesso!"));
    accept();
}

// For a company, Enter in the document field asks the registry. Returning true ends the event
// here, so it does not travel on to keyPressEvent and save a half-filled form. For the other types
// the key passes through and saves.
bool CustomerFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_documentField && event->type() == QEvent::KeyPress &&
        m_type == CustomerType::company) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runDetached(findCompany());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CustomerFormDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere else saves, from the main keys or the numeric keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        // Returns without the base class, which would look for a default button to press on Enter.
        return;
    }
    QDialog::keyPressEvent(event);
}

// Looks up the typed postal code and fills in the address. A new search may start while another
// runs; the newer one wins, because each remembers the generation it began with.
QCoro::Task<> CustomerFormDialog::findCep()
{
    const QString cep = digitsOf(m_cepField->text());
    if (cep.size() != 8) {
        setCepError(QStringLiteral("Informe 8 dígitos."));
        co_return;
    }
    const int generation = ++m_cepGeneration;
    m_cepLookupRunning = true;
    setCepError(std::nullopt);
    updateEnabled();

    // The coroutine can resume after the dialog has been destroyed. The guarded pointer turns null
    // in that case and must be tested before any member is used.
    const QPointer<CustomerFormDialog> self(this);
    std::optional<CustomerAddress> address;
    bool failed = false;
    try {
        address = co_await m_lookup.address(cep);
    } catch (const std::exception &) {
        // Only noted here: whether the message may be shown depends on the tests that follow.
        failed = true;
    }
    // The dialog may be gone, or the operator may have asked again or typed another code.
    if (!self || generation != m_cepGeneration)
        co_return;
    // Cleared only after the generation test, because an outdated search must not end the spinner
    // that belongs to the newer one.
    m_cepLookupRunning = false;
    // With automatic search off, or a code left incomplete, an edit starts no new search and the
    // generation stays the same. Comparing the text catches that case: the spinner ends and
    // nothing is filled in.
    if (digitsOf(m_cepField->text()) != cep) {
        updateEnabled();
        co_return;
    }
    if (failed) {
        setCepError(QStringLiteral("Consulta indisponível. Preencha o endereço manualmente."));
    } else if (!address) {
        setCepError(QStringLiteral("CEP não encontrado."));
    } else {
        // An answer without a known state clears the selection. City, district and street are
        // replaced even by empty texts, so no part of a previous address remains; number and
        // complement stay as typed.
        setSelectedState(isFederativeUnitCode(address->state) ? std::optional(address->state)
                                                              : std::nullopt);
        showText(m_cityField, address->city);
        showText(m_districtField, address->district);
        showText(m_streetField, address->street);
        // Empties the menu at once, so the previous state's cities are not offered while the new
        // list loads.
        setCities({});
        if (const auto state = selectedState())
            runDetached(loadCities(*state));
    }
    updateEnabled();
}

// Loads the city menu for a state. The code is taken by value because the coroutine outlives the
// caller's variable.
QCoro::Task<> CustomerFormDialog::loadCities(QString uf)
{
    // If SP is chosen and then RJ, the SP request holds 1 while the counter stands at 2, so its
    // late answer is dropped.
    const int generation = ++m_cityGeneration;
    const QPointer<CustomerFormDialog> self(this);
    QStringList cities;
    try {
        cities = co_await m_lookup.cities(uf);
    } catch (const std::exception &) {
        // The list only helps to type the city; without it the field stays free text.
        co_return;
    }
    // The pointer is tested first, since the counter belongs to the dialog and cannot be read once
    // that is gone.
    if (self && generation == m_cityGeneration)
        setCities(cities);
}

// Asks the registry about the typed CNPJ and fills in the company's data. The answer is used only
// if the form still shows the same company document and is not being saved.
QCoro::Task<> CustomerFormDialog::findCompany()
{
    // A second request is ignored while one runs, unlike the postal code search, where the newer
    // one takes over. No generation counter is needed here for that reason.
    if (m_companyLookupRunning || m_saving)
        co_return;
    const std::optional<QString> cnpj = documentValue();
    static const QRegularExpression fourteenDigits(
        QRegularExpression::anchoredPattern(u"[0-9]{14}"));
    // Only 14 plain digits are sent. Anything else gets the warning and the focus, and no request
    // starts.
    if (!cnpj || !fourteenDigits.match(*cnpj).hasMatch()) {
        m_notice->show(QStringLiteral("Informe os 14 dígitos do CNPJ para consultar."),
                       NoticeBar::Kind::warning);
        m_documentField->setFocus();
        co_return;
    }
    m_companyLookupRunning = true;
    updateEnabled();

    const QPointer<CustomerFormDialog> self(this);
    std::optional<CustomerCompany> company;
    try {
        // A failure leaves the result empty, so an unknown company and an unavailable service end
        // in the same message below.
        company = co_await m_lookup.company(*cnpj);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_companyLookupRunning = false;
    // False when the operator changed the type or the document during the wait. In that case only
    // the spinner ends, without data or message.
    const bool stillAsked = m_type == CustomerType::company && documentValue() == cnpj;
    if (company && stillAsked && !m_saving) {
        // A postal-code search or city list still on its way would mix another address in.
        ++m_cepGeneration;
        ++m_cityGeneration;
        // The search just made outdated will not clear its own flag, so its spinner is ended here.
        m_cepLookupRunning = false;
        setCepError(std::nullopt);
        // Skips empty values, so a gap in the registry's data does not erase what the operator
        // typed. A value that is present does replace the typed text.
        const auto fill = [](QLineEdit *field, const QString &value) {
            if (!value.isEmpty())
                showText(field, value);
        };
        // Cut to the length the name check allows, so a long legal name does not block the save.
        fill(m_nameField, leftVisible(company->name, nameLimit));
        fill(m_fantasyNameField, company->fantasyName);
        fill(m_cityField, company->city);
        fill(m_districtField, company->district);
        fill(m_streetField, company->street);
        fill(m_numberField, company->number);
        // A typed e-mail is kept, while the other fields take the registry's value over the
        // operator's.
        if (m_emailField->text().trimmed().isEmpty())
            fill(m_emailField, company->email);
        fill(m_phoneField, BrazilianPhone::format(company->phone));
        const QString cep = digitsOf(company->cep);
        if (cep.size() == 8) {
            // "01310100" is shown as "01310-100". setText does not emit textEdited, so no postal
            // code search starts and overwrites the company's address.
            m_cepField->setText(cep.left(5) + QLatin1Char('-') + cep.mid(5));
        }
        if (isFederativeUnitCode(company->state)) {
            setSelectedState(company->state);
            setCities({});
        }
        // Runs even when the registry gave no usable state: the counter raised above has discarded
        // any list still loading for the selected one, so it is requested again.
        if (const auto state = selectedState())
            runDetached(loadCities(*state));
        // The registry knows this CNPJ: a message left from an earlier attempt goes.
        showProblem(m_documentField, m_documentError, std::nullopt);
        m_notice->show(QStringLiteral("Dados da empresa preenchidos."), NoticeBar::Kind::success);
    } else if (!company && stillAsked) {
        m_notice->show(QStringLiteral("CNPJ não encontrado ou consulta indisponível. Você pode "
                                      "preencher manualmente."),
                       NoticeBar::Kind::failure);
    }
    // Reached whether the data was used or not, as the button's spinner has to end in each case.
    updateEnabled();
}

} // namespace pellacorda
