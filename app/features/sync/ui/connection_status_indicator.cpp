/*
 * Works out one of four badge states from the sync provider's figures and paints it as a small
 * pill with a dot, an icon and a label. connectionBadgeState() decides without touching a widget,
 * and refresh() carries its result into the style sheet, icon, text, tooltip and cursor. refresh()
 * runs at the end of construction, when the sync provider or the operator session reports a
 * change, and when the palette changes. The operator session has no part in the state shown, but
 * it decides whether a click runs the callback.
 */
#include "features/sync/ui/connection_status_indicator.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/sync/application/sync_provider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace pellacorda {
namespace {

const QColor teal = QColor::fromRgb(0x17A2B8);
const QColor amber = QColor::fromRgb(0xD97706);
const QColor green = QColor::fromRgb(0x28A745);
const QColor slate = QColor::fromRgb(0x3D4766);

// Writes the colour as style sheet text with an alpha of its own; teal at 0.28 becomes rgba(23,
// 162, 184, 0.28).
QString rgba(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

// `colour` moved `towardWhite` (0 to 1) of the way to white.
QColor paler(const QColor &colour, double towardWhite)
{
    // A channel covers the given share of its distance to 255 and the fraction is cut off: 61 at
    // 0.6 gives 61 + 194 * 0.6 = 177.4, so 177.
    const auto channel = [towardWhite](int value) {
        return int(value + (255 - value) * towardWhite);
    };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

} // namespace

ConnectionBadgeState connectionBadgeState(const SyncProvider *sync)
{
    using Kind = ConnectionBadgeState::Kind;
    // The order of the cases matters: a running sync hides the pending count, which would
    // otherwise still be above zero while the items are being sent.
    if (sync && sync->status() == SyncStatusState::inProgress) {
        const QString text = sync->progressMessage().value_or(QStringLiteral("Sincronizando..."));
        return {Kind::synchronising, text, text, QStringLiteral("sync"), teal};
    }
    // Connected means that a non-empty token is stored, not that the network answers. A missing
    // token and an empty one count the same, and pending items without a token end in the
    // local-only case below.
    const bool connected = sync && !sync->config().authToken().value_or(QString()).isEmpty();
    const int pending = sync ? sync->pendingSalesCount() + sync->pendingAccountsCount() : 0;
    if (connected && pending > 0) {
        return {Kind::waitingToSend,
                QStringLiteral("Nuvem (%1 pendente%2)")
                    .arg(pending)
                    .arg(pending == 1 ? QString() : QStringLiteral("s")),
                QStringLiteral("%1 item(ns) aguardando envio para a nuvem. Clique para sincronizar "
                               "agora.")
                    .arg(pending),
                QStringLiteral("cloud_upload"), amber};
    }
    if (connected) {
        const std::optional<TimePoint> last = sync->config().lastSyncAt();
        return {Kind::upToDate, QStringLiteral("Nuvem atualizada"),
                last ? QStringLiteral("Sincronização automática ativa • Última atualização às ") +
                           toLocalDateTime(*last).toString(QStringLiteral("HH:mm"))
                     : QStringLiteral("Sincronização automática em nuvem ativa."),
                QStringLiteral("cloud_done"), green};
    }
    return {Kind::localOnly, QStringLiteral("Offline • Salvo localmente"),
            QStringLiteral("Operando localmente. Clique para conectar ou sincronizar."),
            QStringLiteral("cloud_off"), slate};
}

ConnectionStatusIndicator::ConnectionStatusIndicator(SyncProvider *sync,
                                                     OperatorSessionProvider *operatorSession,
                                                     std::function<void()> onTap,
                                                     QWidget *parent)
    : QFrame(parent)
    , m_sync(sync)
    , m_operatorSession(operatorSession)
    , m_onTap(std::move(onTap))
    , m_state(connectionBadgeState(sync))
{
    // The style sheet in refresh() selects by these object names, so a renamed widget would lose
    // its colours.
    setObjectName(QStringLiteral("connection_status_badge"));
    setAttribute(Qt::WA_StyledBackground);
    // A pill of its own height, centred in whatever row holds it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The 14px corner radius set in refresh() is half of this height, which rounds the ends fully;
    // the 8px dot with its 4px radius follows the same rule.
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("connection_status_dot"));
    m_dot->setFixedSize(8, 8);
    layout->addWidget(m_dot);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    layout->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("connection_status_label"));
    setTextRole(m_label, TextRole::labelSmall);
    layout->addWidget(m_label);

    if (m_sync)
        connect(m_sync, &ChangeNotifier::changed, this, &ConnectionStatusIndicator::refresh);
    if (m_operatorSession)
        connect(m_operatorSession, &ChangeNotifier::changed, this,
                &ConnectionStatusIndicator::refresh);
    // Has to come last, since it writes to the labels created above.
    refresh();
}

// An empty callback also makes the badge untappable, so mouseReleaseEvent() can call m_onTap
// without a check of its own; calling an empty std::function throws.
bool ConnectionStatusIndicator::isTappable() const
{
    // Fails closed: without an operator session nobody may start a sync from here.
    return m_onTap && m_operatorSession && m_operatorSession->canAdminister();
}

void ConnectionStatusIndicator::refresh()
{
    m_state = connectionBadgeState(m_sync);
    // Setting the style sheet can itself raise a palette change. The flag makes changeEvent() skip
    // it, which would otherwise call refresh() again from within refresh().
    m_restyling = true;
    const bool dark = ApplicationTheme::current().dark;
    // The dark theme needs paler tints to stand out from its background.
    const QColor text = dark ? paler(m_state.colour, 0.6) : m_state.colour.darker(125);
    const QColor dot = dark ? paler(m_state.colour, 0.3) : m_state.colour;
    setStyleSheet(QStringLiteral("QFrame#connection_status_badge { background: %1;"
                                 " border: 1px solid %2; border-radius: 14px; }"
                                 " QLabel#connection_status_dot { background: %3;"
                                 " border-radius: 4px; }"
                                 " QLabel#connection_status_label { color: %4;"
                                 " font-weight: bold; background: transparent; }")
                      .arg(rgba(m_state.colour, dark ? 0.28 : 0.10), rgba(dot, dark ? 0.6 : 0.35),
                           dot.name(), text.name()));
    m_icon->setPixmap(appIcon(m_state.icon, text).pixmap(16, 16));
    m_label->setText(m_state.label);
    setToolTip(m_state.tooltip);
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_restyling = false;
}

// The position is checked because a press that began on the badge can be released elsewhere, and
// that must not count as a tap.
void ConnectionStatusIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isTappable())
        m_onTap();
}

void ConnectionStatusIndicator::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A theme change arrives as a new application palette.
    if (event->type() == QEvent::PaletteChange && !m_restyling)
        refresh();
}

} // namespace pellacorda
