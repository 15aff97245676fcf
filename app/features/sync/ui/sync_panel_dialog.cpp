/*
 * Shows the state of cloud synchronisation in one modal panel and starts the sync, export and
 * import work from it. refresh() redraws the changing parts from the sync provider and a few
 * fields of the panel; it runs on each provider change and after each setFeedback(). The button
 * handlers are detached coroutines, and since the panel may be destroyed while they wait, they
 * check a QPointer to it before touching it again. Each refresh ends in fitToScreen(), which fixes
 * the panel's height and keeps it on the screen.
 */
#include "features/sync/ui/sync_panel_dialog.h"

#include "core/domain/errors.h"
#include "core/localization/app_localizations.h"
#include "core/localization/error_translator.h"
#include "core/localization/locale_provider.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/large_text_view.h"
#include "core/widgets/tinted_box.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/domain/file_exchange_port.h"
#include "features/sync/domain/last_sync_text.h"
#include "features/sync/ui/sync_dialog_parts.h"
#include "features/sync/ui/sync_settings_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace pellacorda {
namespace {

QPushButton *outlinedButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    setButtonKind(button, ButtonKind::outlined);
    return button;
}

} // namespace

QCoro::Task<> SyncPanelDialog::show(ProviderTree &providers, QWidget *parent)
{
    // A named local, so it lives in this coroutine's frame while openForAdministrator(), which
    // takes it by reference, is suspended. `providers` is held by reference too and must outlive
    // the panel. The panel hangs on the top-level window, so it survives the widget that asked for
    // it.
    const std::function<QDialog *()> create = [&providers, parent] {
        return new SyncPanelDialog(providers, systemClock(), parent ? parent->window() : nullptr);
    };
    co_await openForAdministrator(providers, parent, create);
}

// The widgets that change with the state are built in the initialiser list because the refresh()
// at the end of the body writes to every one of them. They are children of the panel and are
// deleted with it.
SyncPanelDialog::SyncPanelDialog(ProviderTree &providers, Clock clock, QWidget *parent)
    : QDialog(parent)
    , m_providers(providers)
    , m_sync(providers.read<SyncProvider>())
    , m_texts(AppLocalizations::of(providers.find<LocaleProvider>()))
    , m_clock(std::move(clock))
    , m_paymentMappingWarning(syncNoticeLabel(
          QStringLiteral("payment_mapping_pending_warning"), SyncTint::warning, this))
    , m_surchargeWarning(
          syncNoticeLabel(QStringLiteral("surcharge_pending_warning"), SyncTint::warning, this))
    , m_status(new TintedBox(this))
    , m_reconnect(new QPushButton(QStringLiteral("Conectar"), this))
    , m_pending(new TintedBox(this))
    , m_syncNow(new BusyButton(QStringLiteral("Sincronizar agora"), this))
    , m_cancellationWarning(
          syncNoticeLabel(QStringLiteral("cancelled_sales_sync_warning"), SyncTint::warning, this))
    , m_waitingWarning(
          syncNoticeLabel(QStringLiteral("sync_waiting_items_warning"), SyncTint::warning, this))
    , m_feedback(new TintedBox(this))
    , m_preview(new LargeTextView(this))
{
    const QString title = QStringLiteral("Painel de Sincronização & Integração");
    setObjectName(QStringLiteral("sync_panel_dialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(dialogWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(m_paymentMappingWarning);
    layout->addWidget(m_surchargeWarning);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("sync"), SyncTint::connected).pixmap(24, 24));
    titleRow->addWidget(icon);
    auto *titleText = new QLabel(title, this);
    setTextRole(titleText, TextRole::titleMedium);
    titleRow->addWidget(titleText, 1);
    QToolButton *settings =
        syncIconButton(QStringLiteral("settings"),
                       QStringLiteral("Configurações de Conexão / Conta na Nuvem"), this);
    settings->setObjectName(QStringLiteral("open_sync_settings_button"));
    titleRow->addWidget(settings);
    QToolButton *close = syncIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("close_sync_panel_button"));
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    m_status->setObjectName(QStringLiteral("sync_status_box"));
    m_status->subtitle()->setObjectName(QStringLiteral("sync_status_subtitle_text"));
    // The subtitle can carry a progress message of unknown length; the cap holds it to two lines,
    // 32 px at a line spacing of 16.
    m_status->subtitle()->setMaximumHeight(m_status->subtitle()->fontMetrics().lineSpacing() * 2);
    m_reconnect->setObjectName(QStringLiteral("reconnect_cloud_button"));
    setButtonKind(m_reconnect, ButtonKind::filled);
    m_status->trailing()->addWidget(m_reconnect, 0, Qt::AlignVCenter);
    layout->addWidget(m_status);

    m_pending->setObjectName(QStringLiteral("sync_pending_box"));
    m_pending->setTint(SyncTint::offline, QStringLiteral("receipt"));
    m_pending->title()->setText(QStringLiteral("Dados Pendentes de Sincronização"));
    m_pending->subtitle()->setObjectName(QStringLiteral("pending_sales_count_text"));
    m_syncNow->setObjectName(QStringLiteral("sync_now_button"));
    m_syncNow->setIcon(appIcon(QStringLiteral("upload"), Qt::white));
    m_syncNow->setBusyLabel(QStringLiteral("Sincronizando..."));
    setButtonKind(m_syncNow, ButtonKind::filled);
    m_pending->trailing()->addWidget(m_syncNow, 0, Qt::AlignVCenter);
    layout->addWidget(m_pending);
    layout->addWidget(m_cancellationWarning);
    layout->addWidget(m_waitingWarning);

    auto *advanced = new SyncCollapsibleSection(
        QStringLiteral("Opções avançadas (Backup e Importação)"),
        QStringLiteral("sync_advanced_section"), QStringLiteral("sync_advanced_toggle"), this);
    // The layout sits on content(), so the buttons added to it are reparented there and hide with
    // the section, although they are created with the panel as parent.
    auto *buttons = new QVBoxLayout(advanced->content());
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton *exportJson = outlinedButton(QStringLiteral("Exportar Vendas (JSON)"),
                                             QStringLiteral("export_json_button"), this);
    QPushButton *exportCsv = outlinedButton(QStringLiteral("Exportar Vendas (CSV)"),
                                            QStringLiteral("export_csv_button"), this);
    QPushButton *import = outlinedButton(QStringLiteral("Importar Catálogo (JSON)"),
                                         QStringLiteral("import_catalog_button"), this);
    buttons->addWidget(exportJson);
    buttons->addWidget(exportCsv);
    buttons->addWidget(import);
    layout->addWidget(advanced);

    m_feedback->setObjectName(QStringLiteral("sync_feedback_box"));
    m_feedback->title()->setObjectName(QStringLiteral("sync_feedback_text"));
    m_feedback->subtitle()->hide();
    m_feedback->title()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_feedback);

    m_preview->setObjectName(QStringLiteral("exported_content_preview"));
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview->setFixedHeight(previewHeight);
    layout->addWidget(m_preview);

    connect(settings, &QToolButton::clicked, this,
            [this] { runDetached(SyncSettingsDialog::show(m_providers, this)); });
    connect(m_reconnect, &QPushButton::clicked, this,
            [this] { runDetached(SyncSettingsDialog::show(m_providers, this)); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { runDetached(handleSyncAll()); });
    connect(exportJson, &QPushButton::clicked, this, [this] { runDetached(handleExportJson()); });
    connect(exportCsv, &QPushButton::clicked, this, [this] { runDetached(handleExportCsv()); });
    connect(import, &QPushButton::clicked, this, [this] { runDetached(handleImportDialog()); });
    // With `this` as the context the connection ends when the panel is destroyed, so a provider
    // that lives longer does not call a dead panel.
    connect(&m_sync, &ChangeNotifier::changed, this, &SyncPanelDialog::refresh);
    refresh();
    // The counters are read again once the panel is on screen.
    QTimer::singleShot(0, this, [this] { runDetached(m_sync.refreshPendingSalesCount()); });
}

QString SyncPanelDialog::translated(const QString &text) const
{
    return ErrorTranslator::translate(m_texts, text);
}

// Works from the provider's current values, not from what changed, so it can be repeated at any
// time. It must only read the provider: a call from here that emits changed would enter it again.
void SyncPanelDialog::refresh()
{
    const std::optional<QString> mappingWarning = m_sync.paymentMappingWarning();
    m_paymentMappingWarning->setText(mappingWarning.value_or(QString()));
    m_paymentMappingWarning->setVisible(mappingWarning.has_value());
    const int surcharged = m_sync.surchargePendingCount();
    m_surchargeWarning->setText(
        QString::number(surcharged) +
        QStringLiteral(" venda(s) com acréscimo aguardam integração para sincronização."));
    m_surchargeWarning->setVisible(surcharged > 0);

    const bool connected = m_sync.config().isConfigured();
    const bool running = m_sync.status() == SyncStatusState::inProgress;
    m_status->setTint(connected ? SyncTint::connected : SyncTint::offline,
                      connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"));
    m_status->title()->setText(connected ? QStringLiteral("Conectado ao Pellacorda Cloud")
                                         : QStringLiteral("Offline — Operando neste computador"));
    // The first case that fits wins: a running sync with a progress message, then a provider that
    // can sync, shown with its last run measured against m_clock(), then the offline hint. A run
    // without a message falls through to the later cases.
    QString subtitle;
    if (running && m_sync.progressMessage())
        subtitle = *m_sync.progressMessage();
    else if (m_sync.canSyncWithCloud())
        subtitle = QStringLiteral("Sincronização automática ativa • ") +
                   formatLastSync(m_sync.config().lastSyncAt(), m_clock());
    else
        subtitle = QStringLiteral(
            "Suas vendas ficam salvas aqui e podem ser enviadas quando você conectar");
    m_status->subtitle()->setText(subtitle);
    m_reconnect->setVisible(!connected);

    m_pending->subtitle()->setText(QString::number(m_sync.pendingSalesCount()) +
                                   QStringLiteral(" venda(s) armazenada(s) localmente"));
    // Busy follows the provider's status and not the click, so a run started outside this panel
    // shows here too.
    m_syncNow->setBusy(running);

    const int cancelled = m_sync.cancellationPendingCount();
    m_cancellationWarning->setText(
        QString::number(cancelled) +
        QStringLiteral(" cancelamento(s) aguardam contrato de sincronização com o servidor."));
    m_cancellationWarning->setVisible(cancelled > 0);

    // What the last run held back, and why, one item a line.
    const QStringList waiting = m_sync.lastResult() ? m_sync.lastResult()->waiting : QStringList();
    m_waitingWarning->setText(QStringLiteral("Aguardam a próxima sincronização:\n") +
                              waiting.join(u'\n'));
    m_waitingWarning->setVisible(!waiting.isEmpty());

    // The provider's error wins over the panel's own line.
    const std::optional<QString> &error = m_sync.lastError();
    const bool failure = error.has_value() || m_feedbackIsFailure;
    // The panel's own line is kept while an error covers it, and shows again once lastError() is
    // empty.
    m_feedback->setVisible(error || m_feedbackMessage);
    m_feedback->setTint(failure ? SyncTint::failure : SyncTint::success,
                        failure ? QStringLiteral("error") : QStringLiteral("check_circle"));
    m_feedback->title()->setText(error ? translated(*error)
                                       : m_feedbackMessage.value_or(QString()));

    // Visibility must be settled before fitToScreen(), which counts the preview only when it is
    // not hidden. Its text is set in handleExport().
    m_preview->setVisible(m_exportedContent.has_value());
    fitToScreen();
}

// Fixing a height can post another LayoutRequest. The loop ends because fitToScreen() arrives at
// the same heights the next time, and Qt ignores a fixed height that is already set.
bool SyncPanelDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A part shown or hidden (the advanced section, a warning) changes the height it needs.
    if (event->type() == QEvent::LayoutRequest)
        fitToScreen();
    return handled;
}

void SyncPanelDialog::fitToScreen()
{
    // The panel keeps the whole height its parts need, so none is squashed. On a short screen
    // the preview, which scrolls, gives up height first; the panel moves up to stay whole.
    const int forWidth = heightForWidth(dialogWidth);
    int needed = forWidth > 0 ? forWidth : sizeHint().height();
    const QRect area = screen()->availableGeometry();
    // The window frame is taken off because setFixedHeight() counts only the inside: an 800 px
    // area with 30 px of frame leaves 770.
    const int room = area.height() - (frameGeometry().height() - height());
    // isHidden() and not !isVisible(): before the panel is shown its children are not visible, yet
    // they will need their room.
    if (!m_preview->isHidden()) {
        // The fixed height from the last pass, which `needed` already includes. With room 700,
        // needed 760 and shown 200, the other parts take 560 and leave 140; if that lies within
        // both limits, needed becomes 700. Below the lower limit the minimum wins and the panel is
        // taller than the room.
        const int shown = m_preview->minimumHeight();
        // The room the other parts leave it.
        const int preview =
            std::clamp(room - (needed - shown), previewMinimumHeight, previewHeight);
        needed += preview - shown;
        m_preview->setFixedHeight(preview);
    }
    setFixedHeight(needed);
    // bottom() is the last row inside the rectangle, hence the + 1: with rows 0 to 799 and a 700
    // px frame, the top moves to 100. The max() keeps the title bar on the screen when the frame
    // is taller than the area.
    if (isVisible() && frameGeometry().bottom() > area.bottom())
        move(x(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height()));
}

// Takes text ready for display, since refresh() translates only the provider's error. State that
// should appear together with the message, such as m_exportedContent, must be set before this
// call.
void SyncPanelDialog::setFeedback(const QString &text, bool failure)
{
    m_feedbackMessage = text;
    m_feedbackIsFailure = failure;
    refresh();
}

QCoro::Task<> SyncPanelDialog::handleSyncAll()
{
    // The panel can be destroyed during the await while this coroutine lives on, so no member may
    // be touched afterwards until `self` is checked.
    QPointer<SyncPanelDialog> self(this);
    ProviderTree &providers = m_providers;
    const SyncResult result = co_await m_sync.syncAll();
    if (!self)
        co_return;
    if (result.isSuccess) {
        // A tree without a catalog gives null and skips the reload. The reload is detached, so the
        // success line does not wait for it.
        if (auto *catalog = providers.find<CatalogProvider>())
            runDetached(catalog->loadCatalog());
        // A result without a text of its own falls back to a fixed key, which translated() turns
        // into display text.
        setFeedback(translated(result.message.value_or(QStringLiteral("SUCCESS_SYNC"))), false);
    } else {
        setFeedback(translated(result.error.value_or(QStringLiteral("ERROR_SYNC_FAILED"))), true);
    }
}

QCoro::Task<> SyncPanelDialog::handleExportJson()
{
    return handleExport(SalesExportFormat::json);
}

QCoro::Task<> SyncPanelDialog::handleExportCsv()
{
    return handleExport(SalesExportFormat::csv);
}

QCoro::Task<> SyncPanelDialog::handleExport(SalesExportFormat format)
{
    QPointer<SyncPanelDialog> self(this);
    // Numbers each export so that only the latest one shows its result. If JSON is request 1 and
    // CSV is request 2, a JSON text that arrives last finds 1 != 2 and is dropped.
    const quint64 request = ++m_latestExport;
    const bool json = format == SalesExportFormat::json;
    QString text;
    if (json)
        text = co_await m_sync.exportSalesToJson();
    else
        text = co_await m_sync.exportSalesToCsv();
    // `self` is tested first, because m_latestExport can't be read once the panel is gone.
    if (!self || request != m_latestExport)
        co_return;
    m_exportedContent = std::move(text);
    m_preview->setText(*m_exportedContent);
    setFeedback(json ? QStringLiteral("Vendas exportadas em formato JSON com sucesso!")
                     : QStringLiteral("Vendas exportadas em formato CSV com sucesso!"),
                false);
}

QCoro::Task<> SyncPanelDialog::handleImportDialog()
{
    QPointer<SyncPanelDialog> self(this);
    SyncProvider &sync = m_sync;
    const std::optional<QString> text = co_await askCatalogJson(this);
    // Blank text is treated like a cancel: nothing is imported and no message appears.
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
    // The failure is stored and reported after the try block, so one check of `self` covers both
    // outcomes.
    std::optional<QString> failure;
    int imported = 0;
    try {
        imported = co_await sync.importCatalogFromJson(*text);
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    if (!self)
        co_return;
    if (failure)
        setFeedback(translated(QStringLiteral("ERROR_SYNC_FAILED")) + QStringLiteral(": ") +
                        translated(*failure),
                    true);
    else
        setFeedback(
            QString::number(imported) +
                QStringLiteral(" produto(s) importado(s) com sucesso para o catálogo local!"),
            false);
}

// Gives the pasted text on confirmation, and none on cancel, Escape or loss of the dialog.
// Confirmed empty input comes back as an empty string, so the caller has to test for it.
QCoro::Task<std::optional<QString>> askCatalogJson(QWidget *parent)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("import_json_dialog"));
    dialog->setWindowTitle(QStringLiteral("Importar Catálogo JSON"));
    dialog->setMinimumWidth(480);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Importar Catálogo JSON"), dialog);
    setTextRole(title, TextRole::titleMedium);
    layout->addWidget(title);
    auto *input = new QPlainTextEdit(dialog);
    input->setObjectName(QStringLiteral("import_json_input"));
    input->setPlaceholderText(QStringLiteral("Cole aqui o JSON de produtos..."));
    input->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Eight text lines plus 12 px for the surround: 140 px at a line spacing of 16.
    input->setFixedHeight(input->fontMetrics().lineSpacing() * 8 + 12);
    layout->addWidget(input);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel =
        outlinedButton(QStringLiteral("Cancelar"), QStringLiteral("cancel_import_button"), dialog);
    auto *confirm = new QPushButton(QStringLiteral("Importar"), dialog);
    confirm->setObjectName(QStringLiteral("confirm_import_button"));
    setButtonKind(confirm, ButtonKind::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog.data(), &QDialog::accept);

    // open() returns at once and the waiting happens in the await. No event is processed between
    // the two, so finished cannot be missed.
    dialog->open();
    QDialog *const shown = dialog.data();
    const int result = co_await qCoro(shown, &QDialog::finished);
    // The dialog can go with its parent during the wait. `input` is its child, so it may be read
    // only after this check.
    if (!dialog)
        co_return std::nullopt;
    const QString text = input->toPlainText();
    // Scheduled before the result is tested, so a cancelled dialog is deleted as well as an
    // accepted one.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return text;
}

} // namespace pellacorda
