/*
 * Shows whether the sale can have an NFC-e and records the operator's wish for one.
 * showEligibility() takes the outcome of the rules, sets the box from decision() and picks the
 * hint and colours to match. A toggle by the operator goes the other way: it is stored in
 * m_chosen, marked in m_touched and announced with choiceChanged. The two directions are kept
 * apart by blocking the box's signals while the code sets it.
 */
#include "features/pdv/ui/checkout_nfce_section.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Green while an NFC-e goes with the sale, neutral while it could, amber while it cannot.
QString sectionStyle(bool allowed, bool on)
{
    // `on` is tested first, so `allowed` matters only while the box is off.
    const char *look = on ? "background: rgba(40, 167, 69, 0.10); border: 1px solid #28A745;"
                       : allowed
                           ? "background: transparent; border: 1px solid rgba(10, 43, 130, 0.35);"
                           : "background: rgba(255, 193, 7, 0.14); border: 1px solid #FFC107;";
    // The selector ties the style to this frame's object name, keeping the border and background
    // off the child widgets. Renaming the object without this string would lose the look.
    return QStringLiteral("QFrame#nfce_emit_section { %1 border-radius: 8px; }")
        .arg(QString::fromLatin1(look));
}

} // namespace

CheckoutNfceSection::CheckoutNfceSection(QWidget *parent)
    : QFrame(parent)
    , m_box(new QCheckBox(QStringLiteral("Emitir NFC-e (Cupom Fiscal Eletrônico)"), this))
    , m_settings(new QToolButton(this))
    , m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("nfce_emit_section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    m_box->setObjectName(QStringLiteral("nfce_emit_checkbox"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_box, 1);
    m_settings->setObjectName(QStringLiteral("open_nfce_settings_button"));
    m_settings->setToolTip(QStringLiteral("Configurações de NFC-e (número, série, CSC)"));
    m_settings->setIcon(appIcon(QStringLiteral("settings"), palette().color(QPalette::WindowText)));
    m_settings->setAutoRaise(true);
    // Hidden until offerSettings() says there is a way into the settings.
    m_settings->hide();
    connect(m_settings, &QToolButton::clicked, this, &CheckoutNfceSection::settingsRequested);
    row->addWidget(m_settings);
    layout->addLayout(row);
    m_hint->setObjectName(QStringLiteral("nfce_eligibility_hint"));
    m_hint->setWordWrap(true);
    setTextRole(m_hint, TextRole::bodySmall);
    layout->addWidget(m_hint);
    // toggled also fires when code changes the box, so whatever sets it without meaning a choice
    // has to block signals first.
    connect(m_box, &QCheckBox::toggled, this, [this](bool checked) {
        m_touched = true;
        m_chosen = checked;
        emit choiceChanged();
    });
}

void CheckoutNfceSection::showEligibility(const NfceEligibility &eligibility, bool idle)
{
    m_allowed = eligibility.allowed;
    const bool on = decision();
    {
        // Without the blocker a redraw would count as the operator's choice, overwrite m_chosen
        // and emit choiceChanged. The inner scope lets signals through again right after the box
        // is set.
        const QSignalBlocker quiet(m_box);
        m_box->setChecked(on);
    }
    m_box->setEnabled(m_allowed && idle);
    if (!m_allowed)
        m_hint->setText(eligibility.reason.value_or(QString()));
    else if (on)
        m_hint->setText(
            QStringLiteral("Será transmitida à SEFAZ via Pellacorda API com DANFE em PDF."));
    else
        m_hint->setText(
            QStringLiteral("Desmarcado: a venda será registrada sem emissão de NFC-e."));
    m_hint->setStyleSheet(m_allowed ? QStringLiteral("color: #6C757D;")
                                    : QStringLiteral("color: #C05600;"));
    setStyleSheet(sectionStyle(m_allowed, on));
}

// Independent of eligibility: the button can be used while the NFC-e is refused, as long as the
// checkout is idle.
void CheckoutNfceSection::offerSettings(bool offered, bool idle)
{
    m_settings->setVisible(offered);
    m_settings->setEnabled(idle);
}

} // namespace pellacorda
