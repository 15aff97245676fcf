/*
 * Edits a product's NCM, CFOP, ICMS and IBS/CBS data under the tax regime (CRT) of the issuing
 * company. The constructor copies the product into the inputs and records their state; loadIssuer
 * then supplies the CRT, without which nothing can be edited. Chosen codes live in members and
 * rates in the text fields, and refreshControls derives what is enabled, shown and warned about
 * from them. For saving, checkInputs reports the first unreadable rate and applyTax builds the
 * changed product, so the check has to come first.
 */
#include "features/catalog/ui/product_tax_section.h"

#include "core/domain/errors.h"
#include "features/catalog/domain/product_tax_rules.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/ui/catalog_styles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace pellacorda {
namespace {

// Stands for a code that is not set; no option has it.
const QString kNoCode = QStringLiteral("\u2400");

// An unset rate shows as an empty field, which keeps it apart from a stored zero on screen,
// although parseTax reads both as 0.
QString formatTax(const std::optional<double> &value)
{
    return value ? formatProductQuantity(*value).replace(u'.', u',') : QString();
}

QString formatTax(double value)
{
    return formatProductQuantity(value).replace(u'.', u',');
}

// Reads a rate with either a comma or a point as decimal mark: "1,65" gives 1.65 and blank text
// gives 0. Thousands separators are refused, since "1.234,5" turns into "1.234.5", which is no
// number. Throws FormatError with a text meant for the user.
double parseTax(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = QString(trimmed).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw FormatError(QStringLiteral("Informe uma alíquota numérica finita."));
    return value;
}

// Long option texts must not widen the form: the list shows what fits, its popup the rest.
void fitWidth(QComboBox *list)
{
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(12);
    list->view()->setMinimumWidth(420);
}

QComboBox *optionList(const QList<TaxCodeOption> &options, QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const TaxCodeOption &option : options)
        list->addItem(option.displayText(), option.code);
    // Has to follow the items: a combo box selects the first item it receives, which would show a
    // code nobody chose.
    list->setCurrentIndex(-1);
    fitWidth(list);
    return list;
}

// An unset value and a code missing from the list both leave the list blank. Only the display
// changes; the member behind it keeps a stored code that the list does not know.
void showValue(QComboBox *list, const std::optional<QString> &value)
{
    list->setCurrentIndex(value ? list->findData(*value) : -1);
}

QLineEdit *percentField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // Only a hint for on-screen keyboards. Other text can still be entered, and parseTax is what
    // rejects it.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

} // namespace

ProductTaxSection::ProductTaxSection(const std::optional<Product> &product, QWidget *parent)
    : QWidget(parent), m_product(product)
{
    setObjectName(QStringLiteral("product_tax_section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *codes = new QHBoxLayout;
    m_ncm = new QLineEdit(this);
    m_ncm->setObjectName(QStringLiteral("product_ncm_field"));
    m_ncm->setPlaceholderText(QStringLiteral("Não informado"));
    m_ncm->setToolTip(QStringLiteral("Nomenclatura Comum do Mercosul"));
    m_cfop = new QLineEdit(this);
    m_cfop->setObjectName(QStringLiteral("product_cfop_field"));
    m_cfop->setPlaceholderText(QStringLiteral("Não informado"));
    m_cfop->setToolTip(QStringLiteral("Código Fiscal de Operações e Prestações"));
    auto *ncmForm = new QFormLayout;
    ncmForm->addRow(QStringLiteral("NCM"), m_ncm);
    auto *cfopForm = new QFormLayout;
    cfopForm->addRow(QStringLiteral("CFOP"), m_cfop);
    codes->addLayout(ncmForm);
    codes->addLayout(cfopForm);
    layout->addLayout(codes);

    auto *box = new QGroupBox(QStringLiteral("ICMS / IBS / CBS"), this);
    auto *boxLayout = new QVBoxLayout(box);
    m_progress = new QProgressBar(box);
    // An empty range turns the bar into a busy indicator, as the loading time is not known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(6);
    m_progress->setTextVisible(false);
    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("tax_status_line"));
    m_status->setWordWrap(true);
    m_codeWarning = new QLabel(box);
    m_codeWarning->setObjectName(QStringLiteral("tax_code_warning"));
    m_codeWarning->setWordWrap(true);
    m_codeWarning->setStyleSheet(errorTextStyle());
    boxLayout->addWidget(m_progress);
    boxLayout->addWidget(m_status);
    boxLayout->addWidget(m_codeWarning);

    m_origin = optionList(ProductTaxRules::originOptions(), box, "icms_origin_list");
    m_icmsCode = new QComboBox(box);
    m_icmsCode->setObjectName(QStringLiteral("icms_code_list"));
    fitWidth(m_icmsCode);
    m_modBc = optionList(ProductTaxRules::baseModalityOptions(), box, "icms_mod_bc_list");
    m_base = percentField(box, "icms_base_field");
    m_reduction = percentField(box, "icms_reduction_field");
    m_icmsRate = percentField(box, "icms_rate_field");
    m_credit = percentField(box, "icms_credit_field");
    m_ibscbs = optionList(ProductTaxRules::ibscbsCstOptions(), box, "ibscbs_cst_list");
    m_classification = new QLineEdit(box);
    m_classification->setObjectName(QStringLiteral("ibscbs_classification_field"));
    m_classification->setPlaceholderText(QStringLiteral("6 dígitos"));
    // At most six digits can be typed, and the pattern also accepts an empty field so that the
    // classification can be cleared.
    m_classification->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), box));
    m_cbsRate = percentField(box, "cbs_rate_field");
    m_ibsRate = percentField(box, "ibs_rate_field");
    // Kept as a member, unlike the other labels, because refreshControls renames it to the code
    // family of the CRT.
    m_icmsLabel = new QLabel(QStringLiteral("CST"), box);

    auto *grid = new QGridLayout;
    // Three slots share a line, and each line takes two grid rows, the label above its input. Slot
    // 7 lands in column 1, with its label in row 4 and its input in row 5.
    const auto place = [&](int slot, QWidget *label, QWidget *input) {
        grid->addWidget(label, (slot / 3) * 2, slot % 3);
        grid->addWidget(input, (slot / 3) * 2 + 1, slot % 3);
    };
    const auto labelled = [box](const char *text) {
        auto *label = new QLabel(QString::fromUtf8(text), box);
        label->setWordWrap(true);
        return label;
    };
    place(0, labelled("Origem da Mercadoria"), m_origin);
    place(1, m_icmsLabel, m_icmsCode);
    place(2, labelled("Modalidade BC"), m_modBc);
    place(3, labelled("Base de Cálculo (%)"), m_base);
    place(4, labelled("Redução de BC (%)"), m_reduction);
    place(5, labelled("Alíquota ICMS (%)"), m_icmsRate);
    place(6, labelled("Alíquota de crédito do Simples (%)"), m_credit);
    place(7, labelled("CST IBS/CBS"), m_ibscbs);
    place(8, labelled("Classificação Tributária (cClassTrib)"), m_classification);
    place(9, labelled("Alíquota CBS (%)"), m_cbsRate);
    place(10, labelled("Alíquota IBS UF (%)"), m_ibsRate);
    // Three equal columns that fit the form: long labels wrap, and the code lists show their
    // whole texts when opened rather than widening the form.
    m_icmsLabel->setWordWrap(true);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    // Lowers the minimum of 12 characters set by fitWidth to 6; m_icmsCode and the other lists
    // share the narrow columns.
    for (QComboBox *list : {m_origin, m_icmsCode, m_modBc, m_ibscbs}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(6);
    }
    boxLayout->addLayout(grid);

    m_transition = new QPushButton(QStringLiteral("Aplicar sugestão de transição 2026"), box);
    m_transition->setObjectName(QStringLiteral("tax_transition_button"));
    boxLayout->addWidget(m_transition, 0, Qt::AlignLeft);
    if (m_product) {
        auto *note = new QLabel(QStringLiteral("Ao alterar a tributação, campos de ICMS próprio ou "
                                               "crédito não aplicáveis ao código serão zerados."),
                                box);
        note->setWordWrap(true);
        boxLayout->addWidget(note);
    }
    auto *nfce = new QLabel(
        QStringLiteral(
            "NFC-e: indicação sujeita à operação e à UF. A classificação deve ser "
            "conferida na tabela oficial. IBS informado corresponde à parcela estadual."),
        box);
    nfce->setWordWrap(true);
    boxLayout->addWidget(nfce);
    layout->addWidget(box);

    if (m_product) {
        m_ncm->setText(m_product->ncm());
        m_cfop->setText(m_product->cfop());
        // Normalized before the state is recorded, so a stored code in another notation does not
        // count as a change by the user.
        m_icmsCst = ProductTaxRules::normalizeIcmsCode(m_product->icmsCst());
        m_icmsOrigin = m_product->icmsOrigin();
        m_icmsModBc = m_product->icmsModBc();
        m_base->setText(formatTax(m_product->icmsBasePercentage()));
        m_reduction->setText(formatTax(m_product->icmsReductionBc()));
        m_icmsRate->setText(formatTax(m_product->icmsAliq()));
        m_credit->setText(formatTax(m_product->icmsCreditRate()));
        m_ibscbsCst = m_product->ibscbsCst();
        m_classification->setText(m_product->ibscbsCclasstrib().value_or(QString()));
        m_cbsRate->setText(formatTax(m_product->cbsAliq()));
        m_ibsRate->setText(formatTax(m_product->ibsAliq()));
    }
    showValue(m_origin, m_icmsOrigin);
    showValue(m_modBc, m_icmsModBc);
    showValue(m_ibscbs, m_ibscbsCst);
    // Taken once the fields hold the product's values and before the handlers are connected, so it
    // stands for the product as loaded.
    m_initialTaxState = taxState();

    // activated fires only on a choice by the user. The selections set in code by showValue,
    // fillIcmsCodes and changeIcmsCode therefore never overwrite a member, and a stored code that
    // no list contains survives until another is picked.
    connect(m_origin, &QComboBox::activated, this,
            [this] { m_icmsOrigin = m_origin->currentData().toString(); });
    connect(m_modBc, &QComboBox::activated, this,
            [this] { m_icmsModBc = m_modBc->currentData().toString(); });
    connect(m_ibscbs, &QComboBox::activated, this, [this] {
        m_ibscbsCst = m_ibscbs->currentData().toString();
        // The transition button depends on this code, so its visibility has to be worked out
        // again.
        refreshControls();
    });
    connect(m_icmsCode, &QComboBox::activated, this,
            [this] { changeIcmsCode(m_icmsCode->currentData().toString()); });
    // Fills the two text fields only; the rates reach a product through applyTax like typed ones.
    connect(m_transition, &QPushButton::clicked, this, [this] {
        m_cbsRate->setText(QStringLiteral("0,90"));
        m_ibsRate->setText(QStringLiteral("0,10"));
    });
    fillIcmsCodes();
    refreshControls();
}

// Takes the loader by value so that it lives in the coroutine while it is awaited. The section
// must still exist when the loader finishes, because the rest writes to its members. A thrown
// error is turned into the issuer's error text, which blocks editing, rather than passed to the
// caller.
QCoro::Task<> ProductTaxSection::loadIssuer(ProductTaxIssuerLoader loader)
{
    ProductTaxIssuer issuer;
    if (loader) {
        try {
            issuer = co_await loader();
        } catch (const std::exception &error) {
            issuer.error = displayTextOf(error);
        }
    }
    // Cleared before fillIcmsCodes runs, which offers no codes while loading.
    m_loadingIssuer = false;
    m_issuerError = issuer.error;
    m_crt = issuer.crt;
    // A company outside Brazil has no Brazilian tax data to edit.
    setVisible(issuer.isBrazil);
    // The order matters: refreshControls decides whether the current code is known by searching
    // the list filled here.
    fillIcmsCodes();
    refreshControls();
}

// Locks the inputs through canEditTax. Call checkInputs before turning this on, as it skips
// disabled fields and would then find nothing to report.
void ProductTaxSection::setSaving(bool saving)
{
    m_saving = saving;
    refreshControls();
}

bool ProductTaxSection::canEditTax() const
{
    return !m_loadingIssuer && !m_issuerError && m_crt && ProductTaxRules::isSupportedCrt(*m_crt) &&
           !m_saving;
}

// Leaves out the loading and saving flags that canEditTax also looks at, so the answer does not
// change while a save has the inputs locked.
bool ProductTaxSection::issuerAllowsTaxChanges() const
{
    return !m_issuerError && m_crt && ProductTaxRules::isSupportedCrt(*m_crt);
}

// Rebuilds the ICMS codes for the current CRT. A code that belongs to another regime is not found,
// so the list goes blank while m_icmsCst keeps it and refreshControls shows the warning.
void ProductTaxSection::fillIcmsCodes()
{
    m_icmsCode->clear();
    // The conditional yields a temporary list; binding it to a const reference keeps it alive for
    // the loop.
    const QList<TaxCodeOption> &codes =
        m_loadingIssuer || !m_crt ? QList<TaxCodeOption>() : ProductTaxRules::icmsCodes(*m_crt);
    for (const TaxCodeOption &option : codes)
        m_icmsCode->addItem(option.displayText(), option.code);
    m_icmsCode->setCurrentIndex(m_icmsCode->findData(m_icmsCst));
}

// Derives the state of every control from the members alone, so it can be called at any time and
// must be called after a change to the CRT, a code, or the loading or saving flag.
void ProductTaxSection::refreshControls()
{
    m_progress->setVisible(m_loadingIssuer);
    // An issuer error goes first, since a missing CRT may be just its consequence and the error
    // text says more.
    if (m_issuerError)
        m_status->setText(*m_issuerError);
    else if (!m_crt)
        m_status->setText(QStringLiteral("Configure o emitente ativo para editar a tributação. "
                                         "Dados existentes serão preservados."));
    else
        m_status->setText(QStringLiteral("CRT %1 • %2 do emitente ativo")
                              .arg(*m_crt)
                              .arg(ProductTaxRules::icmsCodeFamily(*m_crt)));
    const bool codeKnown = m_icmsCode->findData(m_icmsCst) >= 0;
    m_codeWarning->setVisible(!m_icmsCst.isEmpty() && !codeKnown);
    m_codeWarning->setText(QStringLiteral("Código atual %1 incompatível ou não reconhecido neste "
                                          "CRT. Escolha um código para alterar a tributação.")
                               .arg(m_icmsCst));
    m_icmsLabel->setText(m_crt ? ProductTaxRules::icmsCodeFamily(*m_crt) : QStringLiteral("CST"));

    const bool editable = canEditTax();
    // Without a CRT, editable is already false, so the default policy decides nothing.
    const IcmsFieldPolicy policy =
        m_crt ? ProductTaxRules::fieldsFor(*m_crt, m_icmsCst) : IcmsFieldPolicy{};
    for (QWidget *input :
         std::initializer_list<QWidget *>{m_ncm, m_cfop, m_origin, m_icmsCode, m_ibscbs,
                                          m_classification, m_cbsRate, m_ibsRate, m_transition})
        input->setEnabled(editable);
    // These four matter only for codes that carry their own ICMS, so the chosen code can lock them
    // while the rest stays editable.
    for (QWidget *input :
         std::initializer_list<QWidget *>{m_modBc, m_base, m_reduction, m_icmsRate})
        input->setEnabled(editable && policy.usesOwnIcms);
    m_credit->setEnabled(editable && policy.usesSimplesCredit);
    // An empty optional compares unequal to a value, so a missing CRT or CST hides the button.
    m_transition->setVisible(m_crt == 3 && m_ibscbsCst == QLatin1String("000"));
}

// Applies a code picked by the user and brings the dependent fields in line with it. Fields the
// code does not use are zeroed here, because refreshControls then disables them and the user could
// no longer clear them.
void ProductTaxSection::changeIcmsCode(const QString &code)
{
    m_icmsCst = code;
    const IcmsFieldPolicy policy = ProductTaxRules::fieldsFor(m_crt.value_or(0), code);
    if (policy.usesOwnIcms) {
        const QString base = m_base->text().trimmed();
        bool ok = false;
        const double value = QString(base).replace(u',', u'.').toDouble(&ok);
        // A base left at "0" by an earlier code without its own ICMS becomes "100" again, while an
        // entered "80" stays. Text that is no number is also left alone, for checkInputs to
        // report.
        if (base.isEmpty() || (ok && value == 0))
            m_base->setText(QStringLiteral("100"));
    } else {
        m_icmsRate->setText(QStringLiteral("0"));
        m_reduction->setText(QStringLiteral("0"));
        m_base->setText(QStringLiteral("0"));
        // The member and the list are reset together; the list alone would leave the old modality
        // to be saved.
        m_icmsModBc.reset();
        showValue(m_modBc, m_icmsModBc);
    }
    // Checked apart from the own ICMS fields, since the policy sets the two independently.
    if (!policy.usesSimplesCredit)
        m_credit->setText(QStringLiteral("0"));
    m_icmsCode->setCurrentIndex(m_icmsCode->findData(code));
    refreshControls();
}

// Joins all tax inputs into one string to compare with the one recorded at the start. The
// comparison is on text, so "1" and "1,0" differ although both mean the same rate. kNoCode keeps
// an unset code distinct from an empty one.
QString ProductTaxSection::taxState() const
{
    // A control character that is not expected in the fields keeps neighbours apart: without it,
    // "12" and "3" would read the same as "1" and "23".
    const QChar separator(0x1F);
    return QStringList({m_ncm->text(), m_cfop->text(), m_icmsCst, m_icmsOrigin.value_or(kNoCode),
                        m_icmsModBc.value_or(kNoCode), m_ibscbsCst.value_or(kNoCode),
                        m_icmsRate->text(), m_reduction->text(), m_base->text(), m_credit->text(),
                        m_classification->text(), m_cbsRate->text(), m_ibsRate->text()})
        .join(separator);
}

std::optional<QString> ProductTaxSection::checkInputs() const
{
    for (const QLineEdit *field :
         {m_base, m_reduction, m_icmsRate, m_credit, m_cbsRate, m_ibsRate}) {
        // A field the user cannot edit must not block saving with an error they have no way to
        // correct.
        if (!field->isEnabled())
            continue;
        try {
            parseTax(field->text());
        } catch (const FormatError &error) {
            return error.message();
        }
    }
    return std::nullopt;
}

// Returns the product with the edited tax data. Throws FormatError from parseTax if a rate in use
// is unreadable, which is why checkInputs comes before it.
Product ProductTaxSection::applyTax(const Product &product) const
{
    // Leaving early also protects unset rates: past this point an empty field is written as 0.
    if (!taxChanged())
        return product;
    const IcmsFieldPolicy policy = ProductTaxRules::fieldsFor(m_crt.value_or(0), m_icmsCst);
    // A code typed exactly as stored keeps the stored value.
    const auto codeText = [this](const QLineEdit *field, const QString &stored) {
        // Untouched text skips the trimming, so stored spaces are not altered by an edit
        // elsewhere. A new product has nothing stored and always gets trimmed text.
        return m_product && field->text() == stored ? stored : field->text().trimmed();
    };
    // Any tax change rewrites the whole set, and the policy overrides what the fields show. If a
    // product was loaded with an ICMS rate of 18 under a code without its own ICMS, editing only
    // the NCM stores that rate as 0. Rates that do not apply are not parsed either, so leftover
    // text in them cannot throw.
    ProductChanges changes{
        .ncm = codeText(m_ncm, m_product ? m_product->ncm() : QString()),
        .cfop = codeText(m_cfop, m_product ? m_product->cfop() : QString()),
        .icmsCst = m_icmsCst,
        .icmsAliq = policy.usesOwnIcms ? parseTax(m_icmsRate->text()) : 0.0,
        .cbsAliq = parseTax(m_cbsRate->text()),
        .ibsAliq = parseTax(m_ibsRate->text()),
        .icmsOrigin = m_icmsOrigin,
        .icmsReductionBc = policy.usesOwnIcms ? parseTax(m_reduction->text()) : 0.0,
        .icmsModBc = policy.usesOwnIcms ? m_icmsModBc : std::nullopt,
        .icmsBasePercentage = policy.usesOwnIcms ? parseTax(m_base->text()) : 0.0,
        .icmsCreditRate = policy.usesSimplesCredit ? parseTax(m_credit->text()) : 0.0,
        .ibscbsCst = m_ibscbsCst,
        .ibscbsCclasstrib = m_classification->text().trimmed(),
    };
    return product.copyWith(changes);
}

} // namespace pellacorda
