/*
 * Builds the settings card that tells whether the active branch may issue NFC-e and opens the
 * status dialog. The constructor lays out icon, texts and button once. After that, change signals
 * from the sync and issuer providers lead to refresh(), which rereads the active issuer and the
 * eligibility and rewrites badge, text and visibility. Separately, resizeEvent() tracks the card's
 * width and has placeButton() move the button between two grid cells.
 */
#include "features/nfce/ui/nfce_settings_section.h"

#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/status_pill.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/nfce/ui/nfce_settings_dialog.h"
#include "features/sync/application/sync_provider.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// "Pronta" on green when the branch may issue NFC-e, "Pendente na Nuvem" on amber otherwise.
void showReadiness(QLabel *badge, bool ready)
{
    // The state is also kept as a dynamic property, so it can be read from the badge without
    // parsing its Portuguese text.
    badge->setProperty("ready", ready);
    showStatusPill(badge, ready ? QStringLiteral("Pronta") : QStringLiteral("Pendente na Nuvem"),
                   ready ? QColor(0x28, 0xA7, 0x45) : QColor(0xD9, 0x77, 0x06));
}

} // namespace

NfceSettingsSection::NfceSettingsSection(NfceSettingsServices services, QWidget *parent)
    : QFrame(parent)
    , m_with(services)
    , m_grid(new QGridLayout(this))
    , m_badge(new QLabel(this))
    , m_text(new QLabel(this))
    , m_open(new QPushButton(QStringLiteral("Ver Status / Sincronizar"), this))
{
    setObjectName(QStringLiteral("nfce_settings_card"));
    setThemeRole(this, ThemeRole::card);
    m_grid->setContentsMargins(20, 16, 20, 16);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("receipt"), BrandColors::secondaryBlue).pixmap(32, 32));
    // The icon spans both rows, so the narrow layout can put the button in row 1 under the texts
    // without shifting it.
    m_grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // The badge goes below the title where the two do not fit on one line.
    auto *heading = new QWidget(this);
    auto *headingFlow = new FlowLayout(heading);
    headingFlow->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("NFC-e (Configuração em Nuvem)"), heading);
    title->setObjectName(QStringLiteral("nfce_settings_title"));
    setTextRole(title, TextRole::titleMedium);
    headingFlow->addWidget(title);
    // The badge was created in the initializer list with the card as parent, before the heading
    // existed.
    m_badge->setParent(heading);
    m_badge->setObjectName(QStringLiteral("nfce_settings_badge"));
    headingFlow->addWidget(m_badge);
    texts->addWidget(heading);
    m_text->setObjectName(QStringLiteral("nfce_settings_text"));
    m_text->setWordWrap(true);
    setTextRole(m_text, TextRole::bodyMedium);
    texts->addWidget(m_text);
    m_grid->addLayout(texts, 0, 1);
    // The text column takes all spare width, which pushes the button to the right edge in the wide
    // layout.
    m_grid->setColumnStretch(1, 1);

    m_open->setObjectName(QStringLiteral("nfce_settings_open_button"));
    m_open->setIcon(appIcon(QStringLiteral("sync"), Qt::white));
    setButtonKind(m_open, ButtonKind::filled);
    // The coroutine takes its values as parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would die with the temporary closure at the first
    // suspension.
    connect(m_open, &QPushButton::clicked, this, [this] {
        runDetached([](NfceSettingsServices with, QWidget *parent) -> QCoro::Task<> {
            co_await NfceSettingsDialog::show(with, parent);
        }(m_with, this));
    });
    placeButton();

    // Either provider may be null; the card then gets no updates from that side.
    if (m_with.sync)
        connect(m_with.sync, &ChangeNotifier::changed, this, &NfceSettingsSection::refresh);
    if (m_with.issuers)
        connect(m_with.issuers, &ChangeNotifier::changed, this, &NfceSettingsSection::refresh);
    refresh();
}

void NfceSettingsSection::refresh()
{
    const std::optional<Issuer> issuer = m_with.activeIssuer();
    // Foreign issuers have no NFC-e at all.
    setVisible(!issuer || issuer->isBrazil());
    const NfceEligibility eligibility = m_with.eligibility();
    showReadiness(m_badge, eligibility.allowed);
    if (!eligibility.allowed) {
        // Without a specific reason the text falls back to the general hint to configure on the
        // web and synchronise.
        m_text->setText(eligibility.reason.value_or(
            QStringLiteral("Configure a NFC-e no Pellacorda Web e sincronize com o Desktop.")));
        return;
    }
    // Missing values get defaults: no issuer reads "a filial", no series "1", no number 1. Series
    // 2 with number 57 gives "(Série 2 • Próximo nº 57)".
    m_text->setText(
        QStringLiteral("Configuração sincronizada da nuvem para %1 (Série %2 • Próximo nº %3).")
            .arg(issuer ? issuer->displayName() : QStringLiteral("a filial"),
                 issuer && issuer->nfceSerie ? *issuer->nfceSerie : QStringLiteral("1"),
                 QString::number(issuer && issuer->nfceNumber ? *issuer->nfceNumber : 1)));
}

void NfceSettingsSection::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A width of 680 already counts as wide, 679 does not. The button is moved only when the limit
    // is crossed, not on each resize.
    const bool wide = event->size().width() >= wideWidth;
    if (wide == m_wide)
        return;
    m_wide = wide;
    placeButton();
}

void NfceSettingsSection::placeButton()
{
    // Leaves the button's parent and connections intact; on the first call, from the constructor,
    // there is nothing to remove yet.
    m_grid->removeWidget(m_open);
    if (m_wide)
        m_grid->addWidget(m_open, 0, 2, Qt::AlignVCenter);
    else
        m_grid->addWidget(m_open, 1, 1, Qt::AlignLeft);
}

} // namespace pellacorda
