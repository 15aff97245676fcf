/*
 * Builds the instalment controls and mirrors a draft in them without changing it. A click or
 * keystroke only emits a signal; the owner is expected to update its draft and call `showDraft`,
 * which sets the switch, the chips and the enabled states again. The minimum's text is the
 * exception: it is set once in the constructor and afterwards belongs to the user typing in it.
 * Counts without a chip come from a small dialog awaited in a detached coroutine.
 */
#include "features/settings/ui/installment_panel.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/prefixed_line_edit.h"
#include "core/widgets/toggle_switch.h"
#include "features/settings/ui/payment_settings_draft.h"
#include "features/settings/ui/settings_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pellacorda {
namespace {

// The small dialog of "+ Mais": the count typed, when "Adicionar" accepted it (2 to 99), else
// none.
QCoro::Task<std::optional<int>> askInstallmentCount(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("add_installment_dialog"));
    dialog->setWindowTitle(QStringLiteral("Adicionar número de parcelas"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(
        textLabel(QStringLiteral("Adicionar número de parcelas"), TextRole::titleMedium, dialog));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("installment_count_input"));
    field->setPlaceholderText(QStringLiteral("De 2 a 99"));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(field);
    auto *add = new QPushButton(QStringLiteral("Adicionar"), dialog);
    add->setObjectName(QStringLiteral("add_installment_confirm"));
    add->setDefault(true);
    layout->addWidget(add, 0, Qt::AlignRight);
    dialog->setFixedWidth(320);

    // Shared between the slots and this coroutine, so the count can be read after the await
    // without touching the dialog or its field. 0 stands for no usable number: "12" stores 12,
    // while an empty field or "1a" stores 0.
    auto count = std::make_shared<int>(0);
    QObject::connect(field, &QLineEdit::textChanged, dialog, [count](const QString &text) {
        bool whole = false;
        const int typed = text.toInt(&whole);
        *count = whole ? typed : 0;
    });
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog, count] {
        // A count such as 1 or 100 leaves the dialog open, so `accept` is reached only with 2 to
        // 99.
        if (*count >= 2 && *count <= 99)
            dialog->accept();
    });
    field->setFocus();
    const std::optional<bool> outcome = co_await awaitDialogOutcome(dialog);
    if (outcome.value_or(false))
        co_return *count;
    co_return std::nullopt;
}

} // namespace

InstallmentPanel::InstallmentPanel(const QString &minimumText, QWidget *parent)
    : QFrame(parent)
    , m_header(new QToolButton(this))
    , m_switch(toggleSwitch(
          QStringLiteral("installments_switch"), QStringLiteral("Ativar parcelamento"), this))
    , m_body(new QWidget(this))
    , m_interestFree(new QPushButton(QStringLiteral("◉ Sem juros"), m_body))
    , m_moreParts(new QPushButton(QStringLiteral("+ Mais"), m_body))
    , m_countsBeyondChips(new ElidedLabel(m_body))
    , m_minimum(new PrefixedLineEdit(QStringLiteral("R$ "), m_body))
{
    setObjectName(QStringLiteral("installments_panel"));
    QColor tint = ApplicationTheme::current().colors.primary;
    // An alpha of 0.06 becomes `0f` in the hex name. `HexArgb` is needed to carry it, as the plain
    // name would give an opaque colour, and the `#installments_panel` selector keeps the
    // background off child frames.
    tint.setAlphaF(0.06);
    setStyleSheet(
        QStringLiteral("QFrame#installments_panel { background: %1; border-radius: 6px; }")
            .arg(tint.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_header->setObjectName(QStringLiteral("installments_header"));
    m_header->setText(QStringLiteral("Parcelamento no Crédito"));
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    connect(m_header, &QToolButton::clicked, this, [this] {
        // Folding only hides the body; `showDraft` keeps updating the hidden controls, so nothing
        // is stale when it opens again.
        m_expanded = !m_expanded;
        m_body->setVisible(m_expanded);
        m_header->setIcon(
            appIcon(m_expanded ? QStringLiteral("chevron_down") : QStringLiteral("chevron_right"),
                    ApplicationTheme::current().textMain));
    });
    m_header->setIcon(
        appIcon(QStringLiteral("chevron_down"), ApplicationTheme::current().textMain));
    header->addWidget(m_header, 1, Qt::AlignLeft);
    connect(m_switch, &ToggleSwitch::clicked, this, &InstallmentPanel::installmentsSwitched);
    header->addWidget(m_switch);
    layout->addLayout(header);

    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    body->addWidget(
        textLabel(QStringLiteral("Modalidade do parcelamento"), TextRole::labelLarge, m_body));
    auto *kinds = new QHBoxLayout;
    // Instalments are always without interest; the other kinds are shown but not offered.
    m_interestFree->setObjectName(QStringLiteral("installments_interest_free"));
    kinds->addWidget(m_interestFree);
    for (const char *text : {"○ Com juros", "○ Personalizado"}) {
        auto *kind = new QPushButton(QString::fromUtf8(text), m_body);
        setButtonKind(kind, ButtonKind::outlined);
        kind->setEnabled(false);
        kinds->addWidget(kind);
    }
    kinds->addStretch(1);
    body->addLayout(kinds);

    body->addWidget(textLabel(QStringLiteral("Parcelas permitidas"), TextRole::labelLarge, m_body));
    auto *counts = new QHBoxLayout;
    counts->setSpacing(6);
    // The draft's `countsBeyondChips` lists what is above 6, so this upper bound and that one have
    // to change together; otherwise a count would show twice or nowhere.
    for (int count = 2; count <= 6; ++count) {
        auto *chip = new QPushButton(QStringLiteral("%1x").arg(count), m_body);
        chip->setObjectName(QStringLiteral("installment_chip_%1").arg(count));
        setButtonKind(chip, ButtonKind::chip);
        // `clicked` comes from the user and not from `setChecked`, so `showDraft` can set the
        // chips without sending these signals back.
        connect(chip, &QPushButton::clicked, this,
                [this, count](bool on) { emit partSwitched(count, on); });
        m_chips.insert(count, chip);
        counts->addWidget(chip);
    }
    m_moreParts->setObjectName(QStringLiteral("add_installment_button"));
    setButtonKind(m_moreParts, ButtonKind::outlined);
    connect(m_moreParts, &QPushButton::clicked, this, &InstallmentPanel::askForPart);
    counts->addWidget(m_moreParts);
    m_countsBeyondChips->setObjectName(QStringLiteral("installment_counts_beyond"));
    counts->addWidget(m_countsBeyondChips, 1);
    body->addLayout(counts);

    auto *minimumRow = new QHBoxLayout;
    minimumRow->addWidget(
        textLabel(QStringLiteral("Liberar parcelamento apenas em vendas a partir de"),
                  TextRole::bodyMedium, m_body, true),
        1);
    m_minimum->setObjectName(QStringLiteral("installment_minimum"));
    m_minimum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_minimum->setFixedWidth(140);
    // Filled here and not in `showDraft`: rewriting it on each redraw would disturb the cursor and
    // replace half-typed amounts.
    m_minimum->setText(minimumText);
    connect(m_minimum, &QLineEdit::textEdited, this, &InstallmentPanel::minimumEdited);
    minimumRow->addWidget(m_minimum);
    body->addLayout(minimumRow);
    layout->addWidget(m_body);

    // Inside a dialog push buttons are auto-default, and Enter in the amount field would press one
    // of them.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

void InstallmentPanel::showDraft(const PaymentSettingsDraft &draft, bool editing)
{
    const PaymentSettingsFields &fields = draft.fields();
    const bool credit = draft.creditOffered();
    // Withdrawing credit card leaves `installments` as it was: the switch keeps its position but
    // is disabled, and the earlier choice applies again once credit is back.
    const bool countsEditable = credit && fields.installments && editing;
    m_switch->setChecked(fields.installments);
    m_switch->setEnabled(credit && editing);
    m_interestFree->setEnabled(credit && fields.installments);
    for (auto chip = m_chips.cbegin(); chip != m_chips.cend(); ++chip) {
        // A count of 12 matches no chip and appears only in the text beside them.
        chip.value()->setChecked(fields.parts.contains(chip.key()));
        chip.value()->setEnabled(countsEditable);
    }
    m_moreParts->setEnabled(countsEditable);
    m_countsBeyondChips->setFullText(draft.countsBeyondChips());
    m_minimum->setEnabled(countsEditable);
}

void InstallmentPanel::askForPart()
{
    // The pointer goes in as a parameter because parameters are copied into the coroutine's frame,
    // whereas captures would die with the temporary lambda while the coroutine is suspended.
    // Adding a count that is already allowed changes nothing, as the draft ignores repeats.
    runDetached([](QPointer<InstallmentPanel> panel) -> QCoro::Task<> {
        const std::optional<int> count = co_await askInstallmentCount(panel);
        // The settings dialog may have gone meanwhile.
        if (panel && count)
            emit panel->partSwitched(*count, true);
    }(this));
}

} // namespace pellacorda
