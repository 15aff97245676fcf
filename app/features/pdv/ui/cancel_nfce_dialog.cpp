/*
 * Asks for the reason an NFC-e is cancelled and hands it back to a waiting coroutine. `ask()`
 * opens the dialog and suspends until `finished`, then reads `m_justification`, which `confirm()`
 * alone fills, so leaving any other way yields none. While the user types, the text signal runs
 * `refresh()`, which recounts the trimmed text and reads the clock again. Both `refresh()` and a
 * refusal end in `fitHeight()`, as the dialog has a fixed size that must follow its labels.
 */
#include "features/pdv/ui/cancel_nfce_dialog.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/outside_click_barrier.h"
#include "features/pdv/ui/cart_dialog_parts.h"
#include "features/pdv/ui/sale_chips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

namespace pellacorda {

SaleDetailsDialog::CancelNfceDialog::CancelNfceDialog(NfceRecord record,
                                                      Clock clock,
                                                      QWidget *parent)
    : QDialog(parent), m_record(std::move(record)), m_clock(std::move(clock))
{
    QVBoxLayout *layout =
        cartDialogLayout(this, QStringLiteral("cancel_nfce_dialog"),
                         QStringLiteral("Cancelar NFC-e #") + QString::number(m_record.number()));
    setFixedWidth(440);

    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("nfce_cancel_remaining"));
    m_remaining->setWordWrap(true);
    setTextRole(m_remaining, TextRole::bodyMedium);
    layout->addWidget(m_remaining);

    layout->addWidget(cartFieldLabel(QStringLiteral("Justificativa (mínimo 15 caracteres)"), this));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("nfce_cancel_justification_input"));
    m_field->setPlaceholderText(QStringLiteral("Ex.: Cliente desistiu da compra no balcão..."));
    m_field->setTabChangesFocus(true);
    // Three lines high; longer texts scroll.
    m_field->ensurePolished();
    // Measured after `ensurePolished()`, so that the font set by the style counts. A line spacing
    // of 20 gives 20 * 3 + 44 = 104 pixels.
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * 3 + 44);
    layout->addWidget(m_field);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("nfce_cancel_justification_counter"));
    setTextRole(m_counter, TextRole::bodySmall);
    layout->addWidget(m_counter);
    m_error = cartMessageLine(QStringLiteral("nfce_cancel_justification_error"), this);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *back = new QPushButton(QStringLiteral("Voltar"), this);
    back->setObjectName(QStringLiteral("back_cancel_nfce_button"));
    back->setAutoDefault(false);
    setButtonKind(back, ButtonKind::outlined);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(back);
    auto *confirmButton = new QPushButton(QStringLiteral("Cancelar NFC-e"), this);
    confirmButton->setObjectName(QStringLiteral("confirm_cancel_nfce_button"));
    confirmButton->setAutoDefault(false);
    styleAsCancelling(confirmButton);
    connect(confirmButton, &QPushButton::clicked, this, &CancelNfceDialog::confirm);
    buttons->addWidget(confirmButton);
    layout->addLayout(buttons);

    // The error is hidden before `refresh()` because that ends by measuring the layout; the other
    // way round the dialog would keep room for a line no longer shown.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        showCartMessage(m_error, QString());
        refresh();
    });
    // The remaining time and the counter have no text until this first call.
    refresh();
    m_field->setFocus();
}

void SaleDetailsDialog::CancelNfceDialog::fitHeight()
{
    // The wrapped texts decide the height at this width; the error line comes and goes.
    layout()->activate();
    // Wrapped labels have no single height, so it is asked for the width fixed in the constructor.
    // `activate()` comes first to make the layout take in the texts just changed.
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

QCoro::Task<std::optional<QString>>
SaleDetailsDialog::CancelNfceDialog::ask(QWidget *parent, NfceRecord record, Clock clock)
{
    // The parent may destroy the dialog during the wait; the guarded pointer then turns null and
    // the answer is none.
    QPointer<CancelNfceDialog> dialog =
        new CancelNfceDialog(std::move(record), std::move(clock), parent);
    showClosingOnOutsideClick(dialog);
    // Deleted only once its answer was read, as closing must not take the signal with it.
    QDialog *const shown = dialog.data();
    co_await qCoro(shown, &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<QString> justification = dialog->m_justification;
    dialog->deleteLater();
    co_return justification;
}

void SaleDetailsDialog::CancelNfceDialog::refresh()
{
    // Rounded down, so 9 min 59 s left reads 9 and the text does not promise more than there is.
    const auto minutes =
        std::chrono::floor<std::chrono::minutes>(m_record.remainingCancelTimeAt(m_clock()));
    m_remaining->setText(QStringLiteral("Esta ação cancelará a NFC-e na SEFAZ e estornará a venda "
                                        "localmente. Tempo restante na janela legal: ~%1 min.")
                             .arg(minutes.count()));
    m_counter->setText(QStringLiteral("%1/%2 caracteres mínimos")
                           .arg(m_field->toPlainText().trimmed().size())
                           .arg(minimumLength));
    fitHeight();
}

void SaleDetailsDialog::CancelNfceDialog::confirm()
{
    const QString text = m_field->toPlainText().trimmed();

    // The same trimmed size the counter shows: 14 characters are refused, 15 pass. The message
    // spells the number out, so it has to change together with `minimumLength`.
    if (text.size() < minimumLength) {
        showCartMessage(m_error,
                        QStringLiteral("A justificativa deve ter no mínimo 15 caracteres."));
        fitHeight();
        return;
    }
    // Stored before `accept()`, since that emits `finished` and `ask()` may read the answer from
    // then on.
    m_justification = text;
    accept();
}

} // namespace pellacorda
