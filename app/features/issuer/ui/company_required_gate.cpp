/*
 * Fills the screen while the user has no active issuer, with a checking view, a card for a
 * salesperson or the company form. The constructor picks the first view and queues one refresh,
 * which loads issuers or branches and then updates two flags. showState() derives the view from
 * those flags and the user's role, and swaps widgets when the result differs from what is shown.
 * The refresh is a coroutine, so it tests that the gate still exists before it touches the flags
 * again.
 */
#include "features/issuer/ui/company_required_gate.h"

#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/pellacorda_logo.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "features/issuer/application/issuer_cloud.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/issuer_form_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pellacorda {

CompanyRequiredGate::CompanyRequiredGate(ProviderTree &providers,
                                         CompanyGateOptions options,
                                         QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_options(std::move(options))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("company_required_gate"));
    m_layout->setContentsMargins(16, 16, 16, 16);
    // The first look already knows whether it will check the cloud, so an administrator with a
    // session never glimpses the form before the checking view.
    m_refreshing = canRefresh();
    showState();
    // The zero timer starts the first refresh from the event loop, once the constructor has
    // returned. With the gate as its context object, the call is dropped if the gate is destroyed
    // before then.
    QTimer::singleShot(0, this, [this] { runDetached(refresh()); });
}

bool CompanyRequiredGate::canRefresh() const
{
    const IssuerCloud *cloud = m_providers.find<IssuerCloud>();
    return cloud && m_providers.find<IssuerProvider>() && cloud->hasSession();
}

QCoro::Task<> CompanyRequiredGate::refreshFromCloudIfConfigured()
{
    // The constructor may set m_refreshing before its timer fires, so a call in that gap is
    // ignored too. The timer therefore calls refresh() directly; through this guard the first
    // check would never start.
    if (m_refreshing)
        co_return;
    co_await refresh();
}

QCoro::Task<> CompanyRequiredGate::refresh()
{
    // Asked again because the session may have ended since the constructor looked. Marking the
    // attempt as made takes showState() out of the checking view, which would otherwise stay up
    // for good.
    if (!canRefresh()) {
        m_refreshing = false;
        m_refreshAttempted = true;
        showState();
        co_return;
    }
    m_refreshing = true;
    showState();
    // Loading can lead to the gate's destruction while this coroutine is suspended, so no member
    // may be used after the co_await until `self` has been tested.
    const QPointer<CompanyRequiredGate> self(this);
    IssuerCloud &cloud = m_providers.read<IssuerCloud>();
    IssuerProvider &issuers = m_providers.read<IssuerProvider>();
    try {
        if (m_options.isSalesperson)
            co_await issuers.load();
        else
            co_await cloud.refreshBranches(&issuers);
    } catch (const std::exception &) {
        // The user stays on the gate and may try again or enter the company.
    }
    // The branches just published may have replaced the gate meanwhile.
    if (!self)
        co_return;
    // Both flags change before showState() reads them. An administrator's first check goes from
    // refreshing without an attempt, which is the checking view, to attempted and idle, which is
    // the company form.
    m_refreshing = false;
    m_refreshAttempted = true;
    showState();
}

void CompanyRequiredGate::showState()
{
    View next = m_options.isSalesperson ? View::salesperson : View::companyForm;
    // Only the first check has a view of its own; a retry only busies its button.
    if (m_refreshing && !m_refreshAttempted)
        next = View::checking;
    // This comes before the early return below, because a retry leaves the view unchanged and
    // would otherwise never show the button as busy.
    if (m_retryButton)
        m_retryButton->setBusy(m_refreshing);
    // m_view is empty on the first call, so the comparison fails and a view is built;
    // currentView() relies on that. Later, an unchanged view keeps its widgets, and with them
    // whatever was typed into the form.
    if (m_view == next)
        return;
    m_view = next;
    if (m_current) {
        // deleteLater() waits for the event loop, so the old view is hidden now to keep it from
        // showing beside the new one. The retry button goes with it, hence the cleared pointer.
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
        m_retryButton = nullptr;
    }
    switch (next) {
    case View::checking:
        m_current = buildCheckingView();
        break;
    case View::salesperson:
        m_current = buildSalespersonCard();
        break;
    case View::companyForm:
        m_current = buildCompanyForm();
        break;
    }
    m_layout->addWidget(m_current);
}

QWidget *CompanyRequiredGate::buildCheckingView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("company_gate_checking"));
    auto *layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto *indicator = new QProgressBar(view);
    // An empty range makes the bar a moving busy indicator, since the length of the check is
    // unknown.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(160, 6);
    layout->addWidget(indicator, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    auto *text = new QLabel(QStringLiteral("Verificando empresas cadastradas na nuvem..."), view);
    setTextRole(text, TextRole::bodyLarge);
    layout->addWidget(text, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

QWidget *CompanyRequiredGate::buildSalespersonCard()
{
    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addStretch(1);
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("company_gate_salesperson_card"));
    setThemeRole(card, ThemeRole::card);
    // At most 480 wide: a fixed width lets the wrapped texts take the height they need.
    card->setFixedWidth(480);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    auto *logo =
        new PellacordaLogo(56,
                           ApplicationTheme::current().dark ? PellacordaBrandVariant::onDarkBlue
                                                            : PellacordaBrandVariant::principal,
                           QStringLiteral("Pellacorda"), card);
    layout->addWidget(logo, 0, Qt::AlignCenter);
    auto *icon = new QLabel(card);
    icon->setPixmap(
        appIcon(QStringLiteral("storefront"), BrandColors::secondaryBlue).pixmap(56, 56));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Nenhuma filial vinculada à sua conta"), card);
    title->setObjectName(QStringLiteral("company_gate_salesperson_title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    setTextRole(title, TextRole::titleLarge);
    layout->addWidget(title);
    auto *text = new QLabel(
        QStringLiteral("Sua conta de vendedor ainda não possui uma empresa/filial vinculada. "
                       "Solicite ao administrador que vincule sua conta a uma filial no "
                       "Pellacorda."),
        card);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setTextRole(text, TextRole::bodyMedium);
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *logout = new QPushButton(QStringLiteral("Sair da Conta"), card);
    logout->setObjectName(QStringLiteral("company_gate_logout_button"));
    logout->setIcon(appIcon(QStringLiteral("logout"), BrandColors::dangerRed));
    setButtonKind(logout, ButtonKind::outlined);
    connect(logout, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, and the callback is optional.
        if (m_options.onLogout)
            m_options.onLogout();
    });
    m_retryButton = new BusyButton(QStringLiteral("Verificar novamente"), card);
    m_retryButton->setObjectName(QStringLiteral("company_gate_retry_button"));
    m_retryButton->setIcon(appIcon(QStringLiteral("refresh"), Qt::white));
    m_retryButton->setBusyLabel(QStringLiteral("Verificar novamente"));
    setButtonKind(m_retryButton, ButtonKind::filled);
    // showState() set the busy state before this button existed, so a new card has to take it over
    // here.
    m_retryButton->setBusy(m_refreshing);
    connect(m_retryButton, &QPushButton::clicked, this,
            [this] { runDetached(refreshFromCloudIfConfigured()); });
    buttons->addWidget(logout, 1);
    buttons->addWidget(m_retryButton, 1);
    layout->addLayout(buttons);

    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(card);
    centred->addStretch(1);
    pageLayout->addLayout(centred);
    pageLayout->addStretch(1);
    return page;
}

QWidget *CompanyRequiredGate::buildCompanyForm()
{
    // Mandatory and embedded together leave the form without close and cancel buttons, so besides
    // saving it offers just the logout button, and that only if a callback was given.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Saving creates the active issuer, and whoever shows the gate then leaves it.
    auto *form = new IssuerForm(m_providers,
                                {.userEmail = m_options.userEmail,
                                 .userPhone = m_options.userPhone,
                                 .countryCode = m_options.countryCode,
                                 .isOnboarding = true,
                                 .isMandatory = true,
                                 .isEmbedded = true,
                                 .onLogout = m_options.onLogout},
                                page);
    form->setMaximumSize(720, 780);
    layout->addWidget(form, 1, Qt::AlignHCenter);
    return page;
}

} // namespace pellacorda
