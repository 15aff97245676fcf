/*
 * Shows whether the active branch can issue NFC-e and refreshes its configuration from the cloud.
 * The values are read-only here; a button leads to the web portal, where they are edited. The
 * first time the dialog is shown it starts `syncFromCloud`, which the sync button can start again.
 * That coroutine only changes the state members and then calls `redraw`, which rebuilds every
 * changing text from them and from the current issuer. Change signals of the sync and issuer
 * providers lead to `redraw` as well, so the view has a single place where it is drawn.
 */
#include "features/nfce/ui/nfce_settings_dialog.h"

#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// The first two colour the check marks, met and not met. The success banner shares the first, and
// the error banner uses the third.
const QColor satisfiedColour(0x28, 0xA7, 0x45);
const QColor pendingColour(0xD9, 0x77, 0x06);
const QColor failureColour(0xDC, 0x35, 0x45);

const QString separator = QStringLiteral("   •   ");

// The text, or `absent` when it is missing or blank.
QString textOr(const std::optional<QString> &text, const QString &absent)
{
    return text && !text->trimmed().isEmpty() ? *text : absent;
}

// A strip tinted in `colour` with a text in it; hidden while it has none.
QLabel *banner(const QString &objectName, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The style sheet below selects the label by this name, so the tint reaches this label and not
    // others.
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextRole(label, TextRole::bodyMedium);
    // One colour serves text, border and background. The background has 12% opacity, and its name
    // is written as HexArgb because the plain `name()` leaves the alpha out and would paint it
    // solid.
    QColor background = colour;
    background.setAlphaF(0.12f);
    label->setStyleSheet(QStringLiteral("QLabel#%1 { color: %2; background: %3; border: 1px solid "
                                        "%2; border-radius: 8px; padding: 8px 12px; }")
                             .arg(objectName, colour.name(), background.name(QColor::HexArgb)));
    label->hide();
    return label;
}

// Visibility follows the presence of a text, not its length: no value hides the strip, while an
// empty string would show it empty.
void showBanner(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

// One precondition of the NFC-e: a check mark when it is met, a warning mark when not, its title
// and what stands behind it.
class NfceCheckLine : public QWidget
{
public:
    // Only the title is fixed here. The mark and the detail stay empty until the first `setState`,
    // which the dialog's constructor reaches through `redraw`.
    NfceCheckLine(const QString &objectName, const QString &title, QWidget *parent)
        : QWidget(parent), m_mark(new QLabel(this)), m_detail(new QLabel(this))
    {
        setObjectName(objectName);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        // The size equals that of the pixmap set later, so the text column stays in place when the
        // mark changes.
        m_mark->setFixedSize(24, 24);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *heading = new QLabel(title, this);
        setTextRole(heading, TextRole::titleSmall);
        texts->addWidget(heading);
        // The name derives from the line's own, for example "nfce_check_fiscal_detail", which
        // keeps the details of the three lines apart.
        m_detail->setObjectName(objectName + QStringLiteral("_detail"));
        m_detail->setWordWrap(true);
        setTextRole(m_detail, TextRole::bodySmall);
        texts->addWidget(m_detail);
        row->addLayout(texts, 1);
    }

    void setState(bool satisfied, const QString &detail)
    {
        // The state is also kept as a dynamic property, so it can be read by name without looking
        // at the picture.
        setProperty("satisfied", satisfied);
        m_mark->setPixmap(
            appIcon(satisfied ? QStringLiteral("check_circle") : QStringLiteral("error"),
                    satisfied ? satisfiedColour : pendingColour)
                .pixmap(24, 24));
        m_detail->setText(detail);
    }

private:
    QLabel *m_mark;
    QLabel *m_detail;
};

QCoro::Task<std::optional<bool>> NfceSettingsDialog::show(NfceSettingsServices services,
                                                          QWidget *parent)
{
    // The top-level window becomes the parent, not the widget passed in, so the dialog does not
    // depend on the lifetime of a small inner widget. The services are moved in, and the dialog
    // keeps its own copy.
    auto *dialog = new NfceSettingsDialog(std::move(services), parent ? parent->window() : nullptr);
    const std::optional<bool> outcome = co_await awaitDialogOutcome(dialog);
    // An empty outcome does not equal true, so false and "no outcome" both come back as nullopt.
    // Callers receive either true or nothing.
    co_return outcome == true ? std::optional(true) : std::nullopt;
}

// Builds the fixed parts once and leaves everything that depends on data to `redraw`. The member
// widgets are created in the initialiser list, before any layout exists, so they start as children
// of the dialog and are placed below.
NfceSettingsDialog::NfceSettingsDialog(NfceSettingsServices services, QWidget *parent)
    : QDialog(parent)
    , m_with(std::move(services))
    , m_errorBanner(banner(QStringLiteral("nfce_error_banner"), failureColour, this))
    , m_successBanner(banner(QStringLiteral("nfce_success_banner"), satisfiedColour, this))
    , m_fiscal(new NfceCheckLine(QStringLiteral("nfce_check_fiscal"),
                                 QStringLiteral("Empresa Fiscal (CRT e Inscrição Estadual)"),
                                 this))
    , m_certificate(new NfceCheckLine(
          QStringLiteral("nfce_check_certificate"), QStringLiteral("Certificado Digital A1"), this))
    , m_cloudConfig(new NfceCheckLine(QStringLiteral("nfce_check_cloud_config"),
                                      QStringLiteral("Configuração NFC-e e CSC na Nuvem"),
                                      this))
    , m_parameters(new QLabel(this))
    , m_danfe(new QLabel(this))
    , m_reason(new QLabel(this))
    , m_portal(new QPushButton(QStringLiteral("Configurar NFC-e na Nuvem"), this))
    , m_sync(new BusyButton(QStringLiteral("Sincronizar da Nuvem"), this))
{
    setObjectName(QStringLiteral("nfce_settings_dialog"));
    setWindowTitle(QStringLiteral("NFC-e"));
    setMinimumWidth(560);
    resize(680, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *headings = new QVBoxLayout;
    headings->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("NFC-e • Configuração Sincronizada da Nuvem"), this);
    title->setWordWrap(true);
    setTextRole(title, TextRole::titleLarge);
    headings->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Para emitir NFC-e, configure no Pellacorda Web e "
                                               "clique em Sincronizar."),
                                this);
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::bodyMedium);
    headings->addWidget(subtitle);
    header->addLayout(headings, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("nfce_settings_close_button"));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setIcon(appIcon(QStringLiteral("close"), palette().color(QPalette::WindowText)));
    close->setAutoRaise(true);
    // The close button accepts the dialog, unlike the Escape key, which rejects a QDialog by
    // default.
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    layout->addWidget(m_errorBanner);
    layout->addWidget(m_successBanner);
    layout->addWidget(m_fiscal);
    layout->addWidget(m_certificate);
    layout->addWidget(m_cloudConfig);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("nfce_parameters_box"));
    setThemeRole(box, ThemeRole::card);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    boxLayout->setSpacing(6);
    auto *boxTitle = new QLabel(QStringLiteral("Parâmetros Sincronizados (Somente Leitura)"), box);
    setTextRole(boxTitle, TextRole::titleSmall);
    boxLayout->addWidget(boxTitle);
    for (QLabel *line : {m_parameters, m_danfe}) {
        // These two labels were created before the box existed and now move into it, so that they
        // are shown and destroyed with it.
        line->setParent(box);
        line->setWordWrap(true);
        setTextRole(line, TextRole::bodyMedium);
        boxLayout->addWidget(line);
    }
    m_parameters->setObjectName(QStringLiteral("nfce_parameters_text"));
    m_danfe->setObjectName(QStringLiteral("nfce_danfe_text"));
    layout->addWidget(box);

    m_reason->setObjectName(QStringLiteral("nfce_eligibility_reason"));
    m_reason->setWordWrap(true);
    setTextRole(m_reason, TextRole::bodyMedium);
    m_reason->setStyleSheet(QStringLiteral("color: #C05600;"));
    layout->addWidget(m_reason);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_portal->setObjectName(QStringLiteral("nfce_portal_button"));
    m_portal->setIcon(appIcon(QStringLiteral("open_in_new"), palette().color(QPalette::Link)));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Switching this
    // off here and on the sync button keeps a stray Enter from opening the portal or starting a
    // synchronisation.
    m_portal->setAutoDefault(false);
    setButtonKind(m_portal, ButtonKind::outlined);
    // The path is worked out at the click, so it follows the certificate state of that moment and
    // not that of the dialog's opening.
    connect(m_portal, &QPushButton::clicked, this,
            [this] { WebPortalLauncher::open(this, portalPath()); });
    buttons->addWidget(m_portal);
    m_sync->setObjectName(QStringLiteral("nfce_sync_button"));
    m_sync->setIcon(appIcon(QStringLiteral("sync"), Qt::white));
    m_sync->setBusyLabel(QStringLiteral("Sincronizando..."));
    m_sync->setAutoDefault(false);
    // A slot cannot await, so the coroutine runs detached. Its own guard handles a click during a
    // running synchronisation.
    connect(m_sync, &QPushButton::clicked, this, [this] { runDetached(syncFromCloud()); });
    buttons->addWidget(m_sync);
    layout->addLayout(buttons);

    // Both providers may be null; the dialog then redraws only after its own synchronisations.
    // With the dialog as receiver, the connections end when it is destroyed.
    if (m_with.sync)
        connect(m_with.sync, &ChangeNotifier::changed, this, &NfceSettingsDialog::redraw);
    if (m_with.issuers)
        connect(m_with.issuers, &ChangeNotifier::changed, this, &NfceSettingsDialog::redraw);
    // The first picture comes from what is already stored, before the cloud has answered.
    redraw();
}

void NfceSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again, for example after the dialog was hidden. The flag limits the
    // automatic synchronisation to the first one; later ones come from the button.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the dialog is on screen while the backend is asked.
    QTimer::singleShot(0, this, [this] { runDetached(syncFromCloud()); });
}

// Runs one synchronisation and shows its result. It is split by a suspension during which the user
// can close the dialog, so the members may be used freely only before the await and after the
// pointer check.
QCoro::Task<> NfceSettingsDialog::syncFromCloud()
{
    // One run at a time. The visibility test covers the queued first call, which may arrive after
    // the dialog was closed again.
    if (m_syncing || !isVisible())
        co_return;
    // Without a usable session nothing is sent and the reason is shown. `m_config` keeps the
    // values of an earlier run.
    const std::optional<SyncConfig> session = m_with.session();
    if (!session || !session->canSyncWithCloud()) {
        m_error = nfceConfigNoSessionText;
        m_success.reset();
        redraw();
        co_return;
    }
    // Set before the await, so that a second call returns at the guard above. Old messages are
    // cleared in the same step, and the redraw shows the button busy while waiting.
    m_syncing = true;
    m_error.reset();
    m_success.reset();
    redraw();
    // The pointer lives in the coroutine's own frame and turns null when the dialog is destroyed.
    // Touching a member before the check would then use freed memory.
    const QPointer<NfceSettingsDialog> self = this;
    // The snapshot is stored even when the dialog closes meanwhile; only the view is dropped.
    const NfceConfigSyncOutcome outcome = co_await syncNfceConfigFromCloud(m_with);
    if (!self)
        co_return;
    m_syncing = false;
    // A run that brought no configuration leaves the previous one on screen, so a failed retry
    // does not blank the values.
    if (outcome.config)
        m_config = outcome.config;
    // The error is taken over even when it is empty, and success is reported only without one. An
    // outcome with both a configuration and an error thus shows the new values under the error
    // banner.
    m_error = outcome.error;
    if (!outcome.error)
        m_success = nfceConfigSyncedText;
    redraw();
}

// A branch that is known but has no valid certificate is sent to the certificate page first. With
// a valid one, or with no branch at all, the NFC-e settings open.
QString NfceSettingsDialog::portalPath() const
{
    const std::optional<Issuer> issuer = m_with.activeIssuer();
    return !issuer || issuer->hasValidCertificate(m_with.clock)
               ? QStringLiteral("/nfce/settings")
               : QStringLiteral("/digital-certificate");
}

// Derives the whole view from the current state and can be called at any time; repeated calls give
// the same picture. The issuer is fetched once, so all lines of one pass describe the same branch.
void NfceSettingsDialog::redraw()
{
    const std::optional<Issuer> issuer = m_with.activeIssuer();
    showBanner(m_errorBanner, m_error);
    showBanner(m_successBanner, m_success);

    // The order of the cases matters: CRT 4 is tested before the general case, or such a branch
    // could be shown as ready through its other fields. In the last case the detail text has the
    // same form either way, and only the mark tells whether the condition is met.
    if (!issuer)
        m_fiscal->setState(false, QStringLiteral("Nenhuma filial sincronizada."));
    else if (issuer->crt == 4)
        m_fiscal->setState(false, QStringLiteral("MEI não emite NFC-e pelo Pellacorda."));
    else
        m_fiscal->setState(issuer->isFiscal && issuer->hasValidStateRegistry(),
                           issuer->regimeLabel() + QStringLiteral(" • IE: ") +
                               textOr(issuer->stateRegistry, QStringLiteral("Não informada")));

    // A missing certificate is tested before an expired one, so each gets its own text. An active
    // certificate without a known date is still shown as met, with "não informada" in place of the
    // date.
    if (!issuer || !issuer->hasCertificate)
        m_certificate->setState(false, QStringLiteral("Certificado A1 não enviado na nuvem."));
    else if (issuer->isCertificateExpired(m_with.clock))
        m_certificate->setState(false,
                                QStringLiteral("VENCIDO em ") +
                                    textOr(issuer->certificateExpiryDate, QStringLiteral("—")) +
                                    QStringLiteral(" — renove no Web."));
    else
        m_certificate->setState(
            true, QStringLiteral("Ativo (validade: ") +
                      textOr(issuer->certificateExpiryDate, QStringLiteral("não informada")) +
                      QStringLiteral(")."));

    // What the last synchronisation read, else what the branch keeps.
    const QString cscId =
        m_config && !m_config->cscId.isEmpty()
            ? m_config->cscId
            : textOr(issuer ? issuer->nfceIdCsc : std::nullopt, QStringLiteral("—"));
    // Only the issuer's stored flags decide the mark. A configuration just read supplies the id in
    // the text but does not by itself turn the line to met.
    if (issuer && issuer->hasFiscalConfig && issuer->hasNfceCsc)
        m_cloudConfig->setState(true, QStringLiteral("CSC configurado (ID CSC: %1).").arg(cscId));
    else
        m_cloudConfig->setState(
            false, QStringLiteral("Configure CSC, série e numeração no Pellacorda Web."));

    // The configuration read in this dialog goes first, then the branch's stored value, then a
    // fixed text. Series, next number and orientation follow the same order, so a fresh reading is
    // not hidden behind older data.
    const QString environment = m_config ? m_config->environmentLabel()
                                : issuer ? issuer->nfceEnvironmentLabel()
                                         : QStringLiteral("Não informado");
    const QString series =
        m_config ? m_config->series
                 : textOr(issuer ? issuer->nfceSerie : std::nullopt, QStringLiteral("—"));
    // The configuration holds this as text, the issuer as a number. Without a configuration, a
    // stored 15 shows as "15" and no stored number as a dash.
    const QString next = m_config                       ? m_config->nextNumber
                         : issuer && issuer->nfceNumber ? QString::number(*issuer->nfceNumber)
                                                        : QStringLiteral("—");
    // The configuration's value is wrapped in an optional so that both sides have one type and
    // "unknown" stays possible.
    const std::optional<QString> orientation =
        m_config ? std::optional(m_config->danfeOrientation)
                 : (issuer ? issuer->nfceDanfeOrientation : std::nullopt);
    // This time comes from the issuer alone, so it also covers synchronisations made before the
    // dialog was opened.
    const std::optional<TimePoint> syncedAt = issuer ? issuer->nfceConfigSyncedAt : std::nullopt;
    m_parameters->setText(QStringLiteral("Ambiente: ") + environment + separator +
                          QStringLiteral("Série: ") + series + separator +
                          QStringLiteral("Próximo nº: ") + next);
    // Only "2" is shown as A4. Any other value, and a missing one, reads as the thermal roll.
    m_danfe->setText(
        QStringLiteral("Formato DANFE: ") +
        (orientation == QStringLiteral("2") ? QStringLiteral("A4")
                                            : QStringLiteral("Bobina Térmica (58/80 mm)")) +
        separator + QStringLiteral("Último sync: ") +
        (syncedAt ? toLocalDateTime(*syncedAt).toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                  : QStringLiteral("Nunca sincronizada")));

    // Eligibility is asked for anew on each pass. A reason is shown only together with a refusal;
    // one that accompanies a permission stays hidden.
    const NfceEligibility eligibility = m_with.eligibility();
    m_reason->setText(eligibility.reason.value_or(QString()));
    m_reason->setVisible(!eligibility.allowed && eligibility.reason.has_value());

    // Only the sync button is locked during a run. The portal and close buttons stay usable, which
    // is why the dialog can disappear while `syncFromCloud` waits.
    m_sync->setEnabled(!m_syncing);
    m_sync->setBusy(m_syncing);
}

} // namespace pellacorda
