/*
 * Keeps one settings card in step with the shared issuer state. The constructor builds the
 * heading, the four buttons and an empty slot once, then `refresh` runs at the end of construction
 * and on the `changed` signals of the issuer provider and the cloud. A refresh updates the button
 * texts and replaces the whole body: a loading bar, a note that no issuer exists, or the issuer's
 * details with a sync row. Clicks read the current state at that moment and start coroutines that
 * run detached, so what follows a suspension must allow for the card being gone.
 */
#include "features/issuer/ui/issuer_settings_section.h"

#include "core/formatters/brazilian_document.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/file_picker.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_pill.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/auth/domain/operator_failure.h"
#include "features/issuer/application/branch_selector_opener.h"
#include "features/issuer/application/issuer_cloud.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/certificate_upload_dialog.h"
#include "features/issuer/ui/issuer_form_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Returns an item without a parent: `buildIssuerDetails` puts it in a grid, and adding that grid
// to the column of `details` makes `details` its owner. `key` names the value label, not the
// caption, so a lookup by object name finds the text that changes.
QWidget *labelledValue(const QString &label, const QString &value, const QString &key)
{
    auto *item = new QWidget;
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label, item);
    setTextRole(caption, TextRole::labelMedium);
    setThemeRole(caption, ThemeRole::fieldLabel);
    auto *text = new QLabel(value, item);
    text->setObjectName(key);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextRole(text, TextRole::bodyLarge);
    column->addWidget(caption);
    column->addWidget(text);
    return item;
}

// Created without a parent; the layout in `buildStatusRow` gives it one. Green marks a synced
// issuer, amber one that is only local.
QLabel *statusBadge(bool synced)
{
    auto *badge = new QLabel;
    badge->setObjectName(QStringLiteral("issuer_sync_badge"));
    showStatusPill(badge,
                   synced ? QStringLiteral("Sincronizado com a Nuvem")
                          : QStringLiteral("Emitente Local"),
                   synced ? QColor(0x2E, 0x7D, 0x32) : QColor(0xB2, 0x6A, 0x00));
    return badge;
}

// `key` is read as Latin-1, so object names passed here should stay plain ASCII.
QPushButton *cardButton(const QString &text, const char *key, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(key));
    button->setIcon(appIcon(icon, BrandColors::secondaryBlue));
    setButtonKind(button, ButtonKind::outlined);
    return button;
}

} // namespace

IssuerSettingsSection::IssuerSettingsSection(ProviderTree &providers, QWidget *parent)
    : QFrame(parent)
    , m_providers(providers)
    , m_issuers(providers.find<IssuerProvider>())
    , m_cloud(providers.find<IssuerCloud>())
{
    setObjectName(QStringLiteral("issuer_settings_card"));
    // Leaving here keeps the buttons and `m_bodyLayout` null and connects no signal, so `refresh`,
    // which uses them without a check, does not run. The explicit `hide` also matters: a child
    // hidden this way stays hidden when its parent is shown.
    if (!m_issuers) {
        hide();
        return;
    }
    setThemeRole(this, ThemeRole::card);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(16);
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("company"), BrandColors::secondaryBlue).pixmap(32, 32));
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Emitente / Dados da Empresa"), this);
    title->setObjectName(QStringLiteral("issuer_settings_title"));
    setTextRole(title, TextRole::titleMedium);
    auto *subtitle = new QLabel(
        QStringLiteral("Identificação nos cupons impressos e sincronização fiscal"), this);
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::bodyMedium);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    heading->addLayout(texts, 1);
    layout->addLayout(heading);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_branchButton = cardButton(QStringLiteral("Selecionar Filial"), "issuer_branch_button",
                                QStringLiteral("storefront"), this);
    // The opener is looked up at each click, not at construction, so one that joins the tree later
    // is still found. Without an opener the click does nothing.
    connect(m_branchButton, &QPushButton::clicked, this, [this] {
        if (auto *opener = m_providers.find<BranchSelectorOpener>())
            runDetached(opener->openSelector(this));
    });
    m_certificateButton = cardButton(QStringLiteral("Certificado Digital A1"),
                                     "issuer_certificate_button", QStringLiteral("shield"), this);
    connect(m_certificateButton, &QPushButton::clicked, this,
            [this] { runDetached(CertificateUploadDialog::show(m_providers, this)); });
    m_editButton =
        cardButton(QStringLiteral("Cadastrar"), "issuer_edit_button", QStringLiteral("edit"), this);
    // The inner lambda is a coroutine and takes what it needs as parameters instead of captures.
    // Parameters live in the coroutine frame, while captures would live in the lambda object,
    // which is gone when this statement ends and the dialog is still open. The issuer is passed by
    // value, so the form edits the one that was active at the click even if another becomes active
    // meanwhile. No active issuer gives an empty optional, which opens the form for a new one.
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        runDetached([](ProviderTree &providers, QWidget *context,
                       std::optional<Issuer> issuer) -> QCoro::Task<> {
            // A named value: GCC destroys an aggregate temporary of a co_await expression twice.
            IssuerFormOptions options{.issuer = std::move(issuer)};
            co_await IssuerFormDialog::show(providers, std::move(options), context);
        }(m_providers, this, m_issuers->activeIssuer()));
    });
    buttons->addWidget(m_branchButton);
    buttons->addWidget(m_certificateButton);
    buttons->addWidget(m_editButton);
    m_webButton = cardButton(QStringLiteral("Gerenciar no Site"), "issuer_manage_web_button",
                             QStringLiteral("open_in_new"), this);
    // The page depends on the issuer at the time of the click: the branch list when there is one,
    // the creation page otherwise.
    connect(m_webButton, &QPushButton::clicked, this, [this] {
        WebPortalLauncher::open(this, m_issuers->activeIssuer()
                                          ? QStringLiteral("/branches")
                                          : QStringLiteral("/branches/create"));
    });
    buttons->addWidget(m_webButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // A slot that holds one widget at a time, `m_body`. `refresh` swaps that widget, while the
    // heading and buttons above it stay in place.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_bodyLayout);

    // Both sources feed the same refresh, because the body depends on both: the details come from
    // the issuers, while the push button depends on the cloud's session and on whether it is
    // syncing.
    connect(m_issuers, &ChangeNotifier::changed, this, &IssuerSettingsSection::refresh);
    if (m_cloud)
        connect(m_cloud, &ChangeNotifier::changed, this, &IssuerSettingsSection::refresh);
    // Must come last: it writes to the buttons and to `m_bodyLayout`, which exist only from here
    // on.
    refresh();
}

// Rebuilds the body from scratch instead of patching labels, so the optional fields, the badge and
// the push button cannot keep a state from the previous issuer. It needs a non-null `m_issuers`,
// which holds because it is called and connected only after the constructor's check.
void IssuerSettingsSection::refresh()
{
    const std::optional<Issuer> &active = m_issuers->activeIssuer();
    const qsizetype branches = m_issuers->availableBranches().size();
    // One branch leaves nothing to switch to, so the count shows from two on: 0 or 1 gives
    // "Selecionar Filial", 3 gives "Trocar Filial (3)".
    m_branchButton->setText(branches < 2 ? QStringLiteral("Selecionar Filial")
                                         : QStringLiteral("Trocar Filial (%1)").arg(branches));
    m_editButton->setText(active ? QStringLiteral("Editar Dados") : QStringLiteral("Cadastrar"));
    // Only a Brazilian company issues with an A1 certificate.
    m_certificateButton->setVisible(active && active->isBrazil() &&
                                    active->personType == IssuerPersonType::pj);
    // Null only on the first run. The old body is hidden at once because `deleteLater` removes it
    // only when control is back in the event loop; until then it would still be visible although
    // no layout places it.
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        m_body->hide();
        // A button of the old body may be the one whose click is being handled.
        m_body->deleteLater();
    }
    m_body = buildBody();
    m_bodyLayout->addWidget(m_body);
}

// Loading is tested first, so while the provider reports it the bar replaces even an issuer that
// is already known. Each path returns a new widget without a parent, and `refresh` hands it to the
// layout, so `m_body` is not null afterwards.
QWidget *IssuerSettingsSection::buildBody()
{
    if (m_issuers->isLoading()) {
        auto *indicator = new QProgressBar;
        indicator->setObjectName(QStringLiteral("issuer_settings_loading"));
        // In Qt a range with equal ends makes the bar a busy indicator without a percentage.
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        indicator->setFixedHeight(6);
        return indicator;
    }
    if (!m_issuers->activeIssuer()) {
        auto *note = new QLabel(QStringLiteral(
            "Nenhum emitente configurado. Cadastre os dados da sua empresa para emissão nos "
            "cupons e integração com a nuvem."));
        note->setObjectName(QStringLiteral("issuer_settings_empty"));
        note->setWordWrap(true);
        setTextRole(note, TextRole::bodyMedium);
        return note;
    }
    return buildIssuerDetails();
}

// Needs an active issuer, since it dereferences the optional unchecked; `buildBody` has tested for
// it just before.
QWidget *IssuerSettingsSection::buildIssuerDetails()
{
    const Issuer &issuer = *m_issuers->activeIssuer();
    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Collected in a list first, so an absent optional field leaves no gap in the grid. Name,
    // document and tax regime are there in each case, which gives three to seven items.
    QList<QWidget *> items;
    items << labelledValue(QStringLiteral("Razão Social"), issuer.name,
                           QStringLiteral("issuer_settings_name"));
    if (issuer.fancyName && !issuer.fancyName->isEmpty())
        items << labelledValue(QStringLiteral("Nome Fantasia"), *issuer.fancyName,
                               QStringLiteral("issuer_settings_fancy_name"));
    // The person type picks both the label and the mask: the second argument of `format` is false
    // for `pf` and true otherwise.
    const bool individual = issuer.personType == IssuerPersonType::pf;
    // A foreign tax id has no Brazilian mask and shows as stored.
    const QString document = issuer.isBrazil()
                                 ? BrazilianDocument::format(issuer.document, !individual)
                                 : issuer.document;
    items << labelledValue(individual ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), document,
                           QStringLiteral("issuer_settings_document"));
    if (issuer.stateRegistry && !issuer.stateRegistry->isEmpty())
        items << labelledValue(QStringLiteral("Inscrição Estadual"), *issuer.stateRegistry,
                               QStringLiteral("issuer_settings_state_registry"));
    items << labelledValue(QStringLiteral("Regime Tributário"), issuer.regimeLabel(),
                           QStringLiteral("issuer_settings_regime"));
    if (issuer.phoneNumber && !issuer.phoneNumber->isEmpty())
        items << labelledValue(QStringLiteral("Telefone"), *issuer.phoneNumber,
                               QStringLiteral("issuer_settings_phone"));
    if (issuer.email && !issuer.email->isEmpty())
        items << labelledValue(QStringLiteral("E-mail"), *issuer.email,
                               QStringLiteral("issuer_settings_email"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    constexpr int columns = 3;
    // Fills row by row: with three columns, index 4 lands in row 1, column 1, and the seventh item
    // (index 6) starts row 2.
    for (int index = 0; index < items.size(); ++index)
        grid->addWidget(items[index], index / columns, index % columns);
    // Equal stretch keeps the columns the same width whatever the length of their texts.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    auto *address =
        new QLabel(QStringLiteral("Endereço: ") + issuer.address.formattedAddress(), details);
    address->setObjectName(QStringLiteral("issuer_settings_address"));
    address->setWordWrap(true);
    setTextRole(address, TextRole::bodyMedium);
    column->addWidget(address);
    column->addWidget(buildStatusRow());
    return details;
}

// Like `buildIssuerDetails`, its caller, this needs an active issuer.
QWidget *IssuerSettingsSection::buildStatusRow()
{
    const bool synced = m_issuers->activeIssuer()->syncStatus == IssuerSyncStatus::synced;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(statusBadge(synced));
    // A synced issuer has nothing to send, and without a cloud or a session there is nowhere to
    // send it, so the button is left out in those cases instead of being shown disabled.
    if (!synced && m_cloud && m_cloud->hasSession()) {
        auto *push = new QPushButton(QStringLiteral("Enviar para o Site"), row);
        push->setObjectName(QStringLiteral("issuer_push_button"));
        push->setIcon(appIcon(QStringLiteral("cloud_upload"), BrandColors::secondaryBlue));
        setButtonKind(push, ButtonKind::outlined);
        // Disabled during a sync so that a second click cannot start another push. The cloud's
        // `changed` signal leads to a new row, where this state is worked out again.
        push->setEnabled(!m_cloud->isSyncing());
        connect(push, &QPushButton::clicked, this, [this] { runDetached(pushIssuer()); });
        layout->addWidget(push);
    }
    layout->addStretch(1);
    return row;
}

// Sends the issuer, reloads the stored ones and reports success. It can suspend twice, and the
// card may be destroyed each time, so `self` is tested after each wait and before members are
// used.
QCoro::Task<> IssuerSettingsSection::pushIssuer()
{
    // The push button exists only with a cloud, but this method is public and can be called
    // without one.
    if (!m_cloud)
        co_return;
    const QPointer<IssuerSettingsSection> self(this);
    bool sent = false;
    try {
        // A push fails in two ways: an `OperatorFailure` carries a message that is shown here,
        // while a false result ends the method without a snack bar.
        sent = co_await m_cloud->syncIssuerWithCloud();
    } catch (const OperatorFailure &refusal) {
        if (self)
            showSnackBar(this, refusal.message(), {SnackBarKind::failure});
        co_return;
    }
    // A refused push leaves its reason with the cloud.
    if (!sent || !self)
        co_return;
    // Reading the issuers again comes before the success message, so the message appears only once
    // the reload has completed.
    co_await m_issuers->load();
    if (self)
        showSnackBar(this, QStringLiteral("Emitente enviado para o Pellacorda Web com sucesso!"),
                     {SnackBarKind::success, 4000});
}

} // namespace pellacorda
