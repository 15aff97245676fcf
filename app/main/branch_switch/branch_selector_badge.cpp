/*
 * Shows the terminal's branch in the top bar and turns a click on it into a refusal, the branch
 * dialog or the company form. Both the look and the tap rest on mayChange() and hasBranch(), which
 * ask the issuer and operator session providers afresh at each call, so no answer is cached here.
 * A change in either provider, or a new palette, leads to refresh(), which restyles the whole
 * badge. A left-button release inside the badge starts handleTap() as a detached task.
 */
#include "main/branch_switch/branch_selector_badge.h"

#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/issuer_form_dialog.h"
#include "main/branch_switch/branch_selector_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace pellacorda {
namespace {

// In pixels; caps the text so that a long branch name cannot stretch the badge without limit.
constexpr int textMaxWidth = 220;

// The label comes back without a picture: refresh() draws it in the colours of the current theme,
// at the same 16 by 16 pixels.
QLabel *iconLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(16, 16);
    return label;
}

} // namespace

// Either provider may be absent, so its pointer is tested before each use.
BranchSelectorBadge::BranchSelectorBadge(ProviderTree &providers, QWidget *parent)
    : QFrame(parent)
    , m_providers(providers)
    , m_issuers(providers.find<IssuerProvider>())
    , m_operatorSession(providers.find<OperatorSessionProvider>())
{
    setObjectName(QStringLiteral("branch_selector_badge"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(32);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    m_shopIcon = iconLabel(QStringLiteral("branch_selector_shop_icon"), this);
    layout->addWidget(m_shopIcon);
    m_text = new ElidedLabel(this);
    m_text->setObjectName(QStringLiteral("branch_selector_badge_text"));
    m_text->setMaximumWidth(textMaxWidth);
    setTextRole(m_text, TextRole::labelMedium);
    layout->addWidget(m_text, 1);
    m_dropdownIcon = iconLabel(QStringLiteral("branch_selector_dropdown_icon"), this);
    layout->addWidget(m_dropdownIcon);
    m_lockIcon = iconLabel(QStringLiteral("branch_selector_lock_icon"), this);
    layout->addWidget(m_lockIcon);

    if (m_issuers)
        connect(m_issuers, &ChangeNotifier::changed, this, &BranchSelectorBadge::refresh);
    if (m_operatorSession)
        connect(m_operatorSession, &ChangeNotifier::changed, this, &BranchSelectorBadge::refresh);
    // Has to come last, because refresh() writes to all the labels created above.
    refresh();
}

bool BranchSelectorBadge::mayChange() const
{
    // Fails closed: without an operator session nobody changes the branch from here.
    return m_operatorSession && m_operatorSession->canAdminister();
}

bool BranchSelectorBadge::hasBranch() const
{
    // Also true when branches are known but none is active yet; a tap then opens the branch dialog
    // instead of the company form.
    return m_issuers && (m_issuers->activeIssuer() || !m_issuers->availableBranches().isEmpty());
}

QString BranchSelectorBadge::text() const
{
    if (m_issuers && m_issuers->activeIssuer())
        return QStringLiteral("Filial: ") + m_issuers->activeIssuer()->displayName();
    // Only someone who may act on it is invited to register a company. Without one, anybody else
    // reads "Filial: Não selecionada", as does an administrator who has branches to choose from
    // but none active.
    if (mayChange() && !hasBranch())
        return QStringLiteral("Cadastrar Emitente");
    return QStringLiteral("Filial: Não selecionada");
}

QCoro::Task<> BranchSelectorBadge::handleTap()
{
    // The badge stays clickable for everyone, so the right is checked at the tap itself and a
    // refusal is explained.
    if (!mayChange()) {
        showSnackBar(this,
                     QStringLiteral("Apenas o gerente ou administrador pode trocar de filial."),
                     {.kind = SnackBarKind::warning, .durationMs = 4000});
        co_return;
    }
    if (hasBranch()) {
        co_await BranchSelectorDialog::show(m_providers, this);
        co_return;
    }
    // No company yet: the administrator enters it.
    IssuerFormOptions options{.isOnboarding = true};
    if (const auto *auth = m_providers.find<AuthProvider>(); auth && auth->user())
        options.userEmail = auth->user()->userEmail;
    co_await IssuerFormDialog::show(m_providers, std::move(options), this);
}

void BranchSelectorBadge::refresh()
{
    // Setting the style sheet can itself cause a palette change. While this flag is up
    // changeEvent() ignores it, otherwise refresh() would call itself again.
    m_restyling = true;
    const ThemeData &theme = ApplicationTheme::current();
    const bool may = mayChange();
    const QColor accent = theme.dark ? QColor::fromRgb(0x9DB4E8) : BrandColors::primaryBlue;
    // Each arg() fills every occurrence of the lowest marker left, so one set of red, green and
    // blue serves both fill and border. In the dark theme the accent 0x9DB4E8 gives a fill of
    // rgba(157,180,232,0.18).
    setStyleSheet(QStringLiteral("QFrame#branch_selector_badge { background: rgba(%1,%2,%3,%4);"
                                 " border: 1px solid rgba(%1,%2,%3,0.45); border-radius: 16px; }"
                                 " QLabel { color: %5; background: transparent; }"
                                 " QLabel#branch_selector_badge_text { font-weight: bold; }")
                      .arg(accent.red())
                      .arg(accent.green())
                      .arg(accent.blue())
                      .arg(theme.dark ? 0.18 : 0.08)
                      .arg(accent.name()));
    m_shopIcon->setPixmap(appIcon(QStringLiteral("storefront"), accent).pixmap(16, 16));
    m_dropdownIcon->setPixmap(appIcon(QStringLiteral("chevron_down"), accent).pixmap(16, 16));
    m_lockIcon->setPixmap(appIcon(QStringLiteral("lock"), theme.textMuted).pixmap(16, 16));
    m_dropdownIcon->setVisible(may);
    m_lockIcon->setVisible(!may);
    m_text->setFullText(text());
    // The elided text's own tooltip would hide the badge's.
    m_text->setToolTip(QString());
    if (!may)
        setToolTip(QStringLiteral("Filial ativa neste terminal (somente o gerente pode alterar)"));
    else if (hasBranch())
        setToolTip(QStringLiteral("Clique para selecionar ou trocar a filial ativa"));
    else
        setToolTip(QStringLiteral("Clique para cadastrar os dados da sua empresa (emitente)"));
    // Set for those without the right too, since their tap is answered with a notice.
    setCursor(Qt::PointingHandCursor);
    m_restyling = false;
}

void BranchSelectorBadge::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap counts on release and only with the pointer still inside, so dragging off the badge
    // before letting go cancels it.
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runDetached(handleTap());
}

void BranchSelectorBadge::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A theme change arrives as a new application palette.
    if (event->type() == QEvent::PaletteChange && !m_restyling)
        refresh();
}

} // namespace pellacorda
