/*
 * Lists the branches known to this terminal as cards and carries out the switch to another one.
 * The static show() checks the permission, opens the dialog and waits; the first show event then
 * starts a cloud refresh or a local load. Provider signals and the dialog's own flags all end in
 * redraw(), which reads the state anew and rebuilds the cards only when the list or the current
 * branch changed. A card's button runs handleSelectBranch(), which emits branchSelected before it
 * closes the dialog, and that signal is how show() gets its answer. Both handlers are coroutines
 * that the dialog may not outlive, so they test a QPointer to it after waiting.
 */
#include "main/branch_switch/branch_selector_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/application/salesperson_list_opener.h"
#include "features/auth/domain/operator_failure.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/warning_banner.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/sync/application/sync_provider.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

constexpr int dialogWidth = 640;
// For the light theme; branchCard() uses a paler green on dark cards.
const QColor activeGreen = QColor::fromRgb(0x1E7E34);

// A failure as the banner tells it: without the kind's prefix of a refusal or a plain failure.
QString switchFailureText(const std::exception &error)
{
    // The prefixes are tried once each and in this order, so "Bad state: Exception: x" becomes
    // "x", while "Exception: Bad state: x" keeps "Bad state: x". Text without a prefix passes
    // unchanged.
    static const QString badState = QStringLiteral("Bad state: ");
    QString text = displayTextOf(error);
    if (text.startsWith(badState))
        text.remove(0, badState.size());
    static const QString plain = QStringLiteral("Exception: ");
    if (text.startsWith(plain))
        text.remove(0, plain.size());
    return text;
}

QToolButton *
headerButton(const QString &name, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setIcon(appIcon(icon, ApplicationTheme::current().textMain));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    // Pointer controls beside the title; Escape closes the dialog from the keyboard.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// One colour gives both the text and, at an opacity of 0.14, the fill, so a caller picks a single
// colour for each theme.
QLabel *chip(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextRole(label, TextRole::labelSmall);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.14);"
                                        " border-radius: 4px; padding: 2px 8px; }")
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    return label;
}

// "CNPJ: 11.222.333/0001-81 • São Paulo/SP"; the city part only when the city is known.
QString documentLine(const Issuer &branch)
{
    // Every person type other than pf is labelled and formatted as a company; the flag handed to
    // format() is the negation for that reason.
    const bool individual = branch.personType == IssuerPersonType::pf;
    QString line = (individual ? QStringLiteral("CPF") : QStringLiteral("CNPJ")) +
                   QStringLiteral(": ") + BrazilianDocument::format(branch.document, !individual);
    if (!branch.address.city.isEmpty())
        line +=
            QStringLiteral(" • ") + branch.address.city + QLatin1Char('/') + branch.address.state;
    return line;
}

} // namespace

// The order of the tests ranks the reasons. With an open cash session and items in the cart, the
// banner first asks to close the cash shift, and mentions the cart only once the session is
// closed.
QString BranchSwitchBlockers::bannerText() const
{
    if (cashOpen)
        return QStringLiteral("O caixa está aberto. Feche o turno de caixa atual antes de alterar "
                              "a filial deste terminal.");
    if (cartHasItems)
        return QStringLiteral("Há itens no carrinho do PDV. Finalize ou limpe a venda em andamento "
                              "antes de alterar a filial.");
    if (busy)
        return QStringLiteral(
            "Aguarde a operação em andamento terminar antes de alterar a filial.");
    return {};
}

QCoro::Task<std::optional<Issuer>> BranchSelectorDialog::show(ProviderTree &providers,
                                                              QWidget *context)
{
    const QPointer<QWidget> screen = context;
    // With no session object there is nobody to ask, and the dialog opens without this check.
    if (auto *session = providers.find<OperatorSessionProvider>()) {
        try {
            session->requirePermission(OperatorPermission::administration);
        } catch (const OperatorFailure &refusal) {
            showSnackBar(context, refusal.message(), {SnackBarKind::failure});
            co_return std::nullopt;
        }
    }
    // A null context ends here as well: the dialog needs a widget whose window it can open over.
    if (!screen)
        co_return std::nullopt;
    auto *dialog = new BranchSelectorDialog(providers, screen->window());
    std::optional<Issuer> chosen;
    // The lambda writes to a local of this coroutine, whose frame stays suspended at the await
    // below while the dialog is open. If the signal is never emitted, as when the user just closes
    // the dialog, the answer stays empty.
    connect(dialog, &BranchSelectorDialog::branchSelected,
            [&chosen](const Issuer &branch) { chosen = branch; });
    co_await awaitDialogOutcome(dialog);
    co_return chosen;
}

// Each of these objects may be absent. The pointers are tested where they are used, and a missing
// one leaves its part idle, hidden or empty.
BranchSelectorDialog::BranchSelectorDialog(ProviderTree &providers, QWidget *parent)
    : QDialog(parent)
    , m_issuers(providers.find<IssuerProvider>())
    , m_sync(providers.find<SyncProvider>())
    , m_cash(providers.find<CashRegisterProvider>())
    , m_pdv(providers.find<PdvProvider>())
    , m_catalog(providers.find<CatalogProvider>())
    , m_salespersons(providers.find<SalespersonListOpener>())
{
    setObjectName(QStringLiteral("branch_selector_dialog"));
    setWindowTitle(QStringLiteral("Selecionar Filial Ativa"));
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 1080;
    setFixedWidth(dialogWidth);
    // The height is capped at 720 pixels, or at 90 % of the usable screen height where that is
    // less: 768 gives 691, while 1080 gives 972 and therefore 720. Cards that do not fit are
    // reached by scrolling.
    setMaximumHeight(std::min(720, int(screenHeight * 0.9)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(14);

    // The title row with the dialog's buttons; the line under the title takes the whole width.
    auto *header = new QGridLayout;
    header->setHorizontalSpacing(12);
    header->setVerticalSpacing(2);
    header->setColumnStretch(1, 1);
    auto *shop = new QLabel(this);
    shop->setPixmap(
        appIcon(QStringLiteral("storefront"), BrandColors::secondaryBlue).pixmap(32, 32));
    header->addWidget(shop, 0, 0);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("branch_dialog_title"));
    setTextRole(title, TextRole::titleLarge);
    header->addWidget(title, 0, 1);
    auto *subtitle = new QLabel(QStringLiteral("Exclusivo para Gerente / Administrador • As "
                                               "filiais são criadas no Pellacorda Web"),
                                this);
    subtitle->setObjectName(QStringLiteral("branch_dialog_subtitle"));
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::bodySmall);
    header->addWidget(subtitle, 1, 1, 1, 4);

    m_refresh = new BusyButton(QStringLiteral("Atualizar da Nuvem"), this);
    m_refresh->setObjectName(QStringLiteral("refresh_branches_button"));
    // Busy and idle share one text, so the wording does not change when a refresh starts.
    m_refresh->setBusyLabel(m_refresh->label());
    m_refresh->setIcon(appIcon(QStringLiteral("refresh"), BrandColors::secondaryBlue));
    setButtonKind(m_refresh, ButtonKind::outlined);
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { runDetached(handleRefreshFromCloud()); });
    header->addWidget(m_refresh, 0, 2);

    QToolButton *salespersons =
        headerButton(QStringLiteral("branch_dialog_salespersons_button"), QStringLiteral("badge"),
                     QStringLiteral("Vendedores da Filial (Cadastrar / Listar)"), this);
    // Without the salesperson screens there is nothing to open.
    salespersons->setVisible(m_salespersons != nullptr);
    connect(salespersons, &QToolButton::clicked, this, [this] {
        if (m_salespersons)
            runDetached(m_salespersons->openList(this));
    });
    header->addWidget(salespersons, 0, 3);
    QToolButton *close = headerButton(QStringLiteral("branch_dialog_close_button"),
                                      QStringLiteral("close"), QStringLiteral("Fechar"), this);
    // Ends the dialog without branchSelected, so show() answers none.
    connect(close, &QToolButton::clicked, this, [this] { done(closedByItsButton); });
    header->addWidget(close, 0, 4);
    layout->addLayout(header);

    m_blockedBanner = new WarningBanner(QStringLiteral("lock_clock"), this);
    m_blockedBanner->setObjectName(QStringLiteral("branch_switch_blocked_banner"));
    layout->addWidget(m_blockedBanner);
    m_errorBanner = new ErrorBanner(this);
    m_errorBanner->setObjectName(QStringLiteral("branch_selector_error_banner"));
    layout->addWidget(m_errorBanner);

    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("branch_list_spinner"));
    // An empty range makes Qt draw a moving busy indicator instead of a percentage, as no progress
    // figure is available here.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedHeight(4);
    layout->addWidget(m_spinner);

    m_emptyCard = new QFrame(this);
    m_emptyCard->setObjectName(QStringLiteral("branch_list_empty_card"));
    setThemeRole(m_emptyCard, ThemeRole::card);
    auto *empty = new QVBoxLayout(m_emptyCard);
    empty->setContentsMargins(20, 20, 20, 20);
    auto *emptyTitle =
        new QLabel(QStringLiteral("Nenhuma empresa ou filial ativa encontrada."), m_emptyCard);
    setTextRole(emptyTitle, TextRole::titleSmall);
    empty->addWidget(emptyTitle);
    auto *emptyHint = new QLabel(QStringLiteral("Cadastre sua empresa/filial no Pellacorda Web e "
                                                "clique em \"Atualizar da Nuvem\" para "
                                                "selecioná-la neste PDV."),
                                 m_emptyCard);
    emptyHint->setWordWrap(true);
    setTextRole(emptyHint, TextRole::bodyMedium);
    empty->addWidget(emptyHint);
    layout->addWidget(m_emptyCard);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("branch_list_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards lie on the dialog's own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: transparent; }"));
    m_cards = new QWidget(scroll);
    m_cards->setObjectName(QStringLiteral("branch_cards"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    // This stretch must remain the last item. It keeps the cards at the top, and rebuildCards()
    // relies on it when it removes the old cards and inserts the new ones.
    m_cardsLayout->addStretch();
    scroll->setWidget(m_cards);
    layout->addWidget(scroll, 1);

    // Absent providers are skipped. The four connected below are those redraw() reads; nothing
    // drawn here depends on the catalog or the salesperson list.
    const auto redrawOn = [this](ChangeNotifier *source) {
        if (source)
            connect(source, &ChangeNotifier::changed, this, &BranchSelectorDialog::redraw);
    };
    redrawOn(m_issuers);
    redrawOn(m_sync);
    redrawOn(m_cash);
    redrawOn(m_pdv);
    // Shows what the providers already hold; fresh data is asked for only once the dialog is
    // visible.
    redraw();
}

bool BranchSelectorDialog::hasCloudSession() const
{
    // A missing token and an empty one both count as no session.
    return m_sync && !m_sync->config().authToken().value_or(QString()).isEmpty();
}

// The active issuer takes precedence over the branch id in the sync configuration, which serves
// only while no issuer is active. With neither, no card is marked and each one offers its select
// button.
std::optional<QString> BranchSelectorDialog::currentBranchId() const
{
    if (m_issuers && m_issuers->activeIssuer())
        return m_issuers->activeIssuer()->id;
    return m_sync ? m_sync->config().branchOwnerId() : std::nullopt;
}

// The issuer provider's list is used when it has entries. Otherwise the sync provider's list is
// returned even if it is empty, so the active issuer alone makes up the list only where there is
// no sync provider.
QList<Issuer> BranchSelectorDialog::branchList() const
{
    if (m_issuers && !m_issuers->availableBranches().isEmpty())
        return m_issuers->availableBranches();
    if (m_sync)
        return m_sync->availableBranches();
    if (m_issuers && m_issuers->activeIssuer())
        return {*m_issuers->activeIssuer()};
    return {};
}

BranchSwitchBlockers BranchSelectorDialog::blockers() const
{
    BranchSwitchBlockers blockers;
    blockers.cashOpen = m_cash && m_cash->isOpen();
    blockers.cartHasItems = m_pdv && !m_pdv->isEmpty();
    // The dialog's own refresh and selection are not counted directly; they have the flags
    // m_refreshing and m_selecting, which redraw() weighs separately.
    blockers.busy = (m_cash && (m_cash->isLoading() || m_cash->isOutputBusy())) ||
                    (m_pdv && (m_pdv->isProcessing() || m_pdv->isCheckoutInProgress())) ||
                    (m_sync && m_sync->status() == SyncStatusState::inProgress);
    return blockers;
}

void BranchSelectorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time a hidden dialog is shown again, but the opening work must
    // start just once.
    if (m_opened)
        return;
    m_opened = true;
    // After the first frame, so the dialog is on screen before any work starts.
    QTimer::singleShot(0, this, &BranchSelectorDialog::startOpening);
}

// Both paths run detached, so the dialog stays responsive. The local load has no busy flag or
// error text of its own here; the cards follow when the issuer provider signals a change.
void BranchSelectorDialog::startOpening()
{
    if (hasCloudSession())
        runDetached(handleRefreshFromCloud());
    else if (m_issuers)
        runDetached(m_issuers->load());
}

QCoro::Task<> BranchSelectorDialog::handleRefreshFromCloud()
{
    if (!m_sync)
        co_return;
    // The dialog may be closed and destroyed while the refresh runs. This pointer then turns null,
    // and no member may be touched after the await until it has been tested.
    const QPointer<BranchSelectorDialog> self(this);
    SyncProvider *sync = m_sync;
    IssuerProvider *issuers = m_issuers;
    m_refreshing = true;
    m_errorText.reset();
    // Drawn before the await, so the button shows as busy, and the spinner appears if no branch is
    // known yet, while the request is running.
    redraw();
    try {
        co_await sync->refreshBranches(issuers);
    } catch (const std::exception &error) {
        if (self)
            m_errorText = displayTextOf(error);
    }
    if (!self)
        co_return;
    // Reached after a success and after a caught failure alike, so the buttons do not stay
    // disabled when the cloud cannot be read.
    m_refreshing = false;
    redraw();
}

// The branch is taken by value, so the coroutine keeps its own copy. A redraw during an await may
// delete the card whose button started this, together with the copy its lambda holds.
QCoro::Task<> BranchSelectorDialog::handleSelectBranch(Issuer branch)
{
    // Read before the switch begins, so work that the switch itself starts cannot count as a
    // reason against it. The values go along with the request, which judges them again.
    const BranchSwitchBlockers now = blockers();
    const QPointer<BranchSelectorDialog> self(this);
    // The notice outlives the dialog, which closes at once: it goes over the screen below.
    const QPointer<QWidget> screen = parentWidget() ? parentWidget() : this;
    // Copied to locals because the catalog is used after an await and before self is tested, when
    // the dialog and its members may already be gone.
    SyncProvider *sync = m_sync;
    IssuerProvider *issuers = m_issuers;
    CatalogProvider *catalog = m_catalog;
    // Through redraw() this disables the select buttons and the refresh button, so neither a
    // second switch nor a refresh can be started from the dialog meanwhile.
    m_selecting = true;
    m_errorText.reset();
    redraw();
    try {
        Issuer selected;
        // The sync provider is preferred and is given the issuer provider to work with; the issuer
        // provider does the switch alone only where there is no sync.
        if (sync) {
            selected = co_await sync->selectActiveBranch(branch.id, now.cartHasItems, now.busy,
                                                         now.cashOpen, issuers);
        } else if (issuers) {
            selected =
                co_await issuers->selectBranch(branch.id, now.cartHasItems, now.busy, now.cashOpen);
        } else {
            // Caught by the handler below, so a terminal with neither provider shows the message
            // in the banner like any other failure.
            throw StateError(QStringLiteral("Serviço de filiais indisponível."));
        }
        // The catalog of the branch now active.
        if (catalog)
            co_await catalog->loadCatalog();
        // Tested only after the catalog load, so the new branch's catalog is loaded even if the
        // dialog closed during the switch. The notice, the signal and the closing need the dialog.
        if (!self)
            co_return;
        showSnackBar(screen,
                     QStringLiteral("Filial alterada para ") + selected.displayName() +
                         QLatin1Char('.'),
                     {SnackBarKind::success});
        // Must come before accept(): show() resumes once the dialog ends and has to find its
        // branch already stored.
        Q_EMIT branchSelected(selected);
        accept();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_errorText = switchFailureText(error);
        // Only a failure gives the buttons back, for another try. After a success the flag stays
        // set, so nothing can be clicked while the dialog closes.
        m_selecting = false;
        redraw();
    }
}

// The one place that brings the widgets into line with the state. It can be called at any time and
// any number of times, so whoever changes a flag or the error text just calls it afterwards.
void BranchSelectorDialog::redraw()
{
    const QList<Issuer> branches = branchList();
    const BranchSwitchBlockers now = blockers();
    const bool blocked = now.blocked();

    m_refresh->setVisible(hasCloudSession());
    m_refresh->setBusy(m_refreshing);
    // The blockers play no part here: the list may be refreshed with an open cash session, as only
    // the switch itself is held back.
    m_refresh->setEnabled(!m_refreshing && !m_selecting);
    m_blockedBanner->setMessage(now.bannerText());
    m_errorBanner->showMessage(m_errorText.value_or(QString()));

    // With no branches, a running refresh shows the spinner and otherwise the empty card. As soon
    // as one branch is listed both are hidden, and a refresh shows only on its button.
    const bool waiting = m_refreshing && branches.isEmpty();
    m_spinner->setVisible(waiting);
    m_emptyCard->setVisible(!waiting && branches.isEmpty());
    const std::optional<QString> current = currentBranchId();
    if (branches != m_shownBranches || current != m_shownCurrentId)
        rebuildCards(branches, current);
    // Done on every redraw, not only after a rebuild: the cash register or the cart can block or
    // release the switch while the list stays the same.
    for (QPushButton *select : std::as_const(m_selectButtons))
        select->setEnabled(!m_selecting && !blocked);
}

// The stretch counts as an item too: three old cards make a count of four, so the loop removes
// three and stops at one.
void BranchSelectorDialog::rebuildCards(const QList<Issuer> &branches,
                                        const std::optional<QString> &currentId)
{
    // The old cards leave the dialog now and go once the event that may come from one of their
    // buttons is over.
    while (m_cardsLayout->count() > 1) {
        QWidget *card = m_cardsLayout->takeAt(0)->widget();
        card->setParent(nullptr);
        card->deleteLater();
    }
    // These are plain pointers to buttons inside the old cards, so they must go before the cards
    // are deleted. branchCard() appends the new ones.
    m_selectButtons.clear();
    // Inserting at count() - 1 places each card just before the stretch: the first lands at index
    // 0, the second at 1, which keeps the order of the list.
    for (const Issuer &branch : branches)
        m_cardsLayout->insertWidget(m_cardsLayout->count() - 1,
                                    branchCard(branch, currentId && branch.id == *currentId));
    m_shownBranches = branches;
    m_shownCurrentId = currentId;
}

QWidget *BranchSelectorDialog::branchCard(const Issuer &branch, bool current)
{
    const ThemeData &theme = ApplicationTheme::current();
    auto *card = new QFrame(m_cards);
    // The name is also the selector in the style sheet below. It limits fill and border to this
    // frame; a plain QFrame rule would reach the labels inside, since QLabel is a QFrame.
    const QString name = QStringLiteral("branch_card_") + branch.id;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    // The branch this terminal sells for stands out: a light-blue fill and a thicker dark-blue
    // border.
    const QString fill =
        current ? (theme.dark ? QStringLiteral("rgba(5,117,215,0.22)") : QStringLiteral("#E8F1FD"))
                : theme.card.background.name();
    const QString border =
        current ? (theme.dark ? BrandColors::secondaryBlue.name() : BrandColors::primaryBlue.name())
                : theme.colors.outline.name();
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4;"
                                       " border-radius: 10px; }")
                            .arg(name, fill)
                            .arg(current ? 2 : 1)
                            .arg(border));

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = new QLabel(branch.displayName(), card);
    title->setObjectName(QStringLiteral("branch_name_") + branch.id);
    title->setWordWrap(true);
    setTextRole(title, TextRole::titleSmall);
    // Starts from the font the label has after its text role was set and changes only the weight.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QColor chipColour = theme.dark ? QColor::fromRgb(0x9DB4E8) : BrandColors::primaryBlue;
    chips->addWidget(
        chip(branch.isMainCompany ? QStringLiteral("Matriz") : QStringLiteral("Filial"), chipColour,
             card));
    chips->addWidget(chip(branch.personType == IssuerPersonType::pf
                              ? QStringLiteral("PF (Gerencial)")
                              : QStringLiteral("Pessoa Jurídica"),
                          chipColour, card));
    if (current) {
        QLabel *active = chip(QStringLiteral("Ativa neste PDV"),
                              theme.dark ? QColor::fromRgb(0x6FCF97) : activeGreen, card);
        active->setObjectName(QStringLiteral("active_branch_badge_") + branch.id);
        chips->addWidget(active);
    }
    chips->addStretch();
    texts->addLayout(chips);

    auto *document = new QLabel(documentLine(branch), card);
    document->setObjectName(QStringLiteral("branch_document_") + branch.id);
    setTextRole(document, TextRole::bodySmall);
    texts->addWidget(document);
    row->addLayout(texts, 1);

    if (current) {
        // A label in the shape of a button. It is not added to m_selectButtons, so redraw() cannot
        // enable it.
        auto *chosen = new QPushButton(QStringLiteral("Selecionada"), card);
        chosen->setObjectName(QStringLiteral("selected_branch_button_") + branch.id);
        chosen->setIcon(appIcon(QStringLiteral("check"), theme.textMuted));
        setButtonKind(chosen, ButtonKind::outlined);
        chosen->setEnabled(false);
        row->addWidget(chosen, 0, Qt::AlignVCenter);
    } else {
        auto *select = new QPushButton(QStringLiteral("Selecionar Filial"), card);
        select->setObjectName(QStringLiteral("select_branch_button_") + branch.id);
        setButtonKind(select, ButtonKind::filled);
        // The lambda holds a copy, because the reference points into a list that belongs to the
        // running redraw() and is gone by the time of the click.
        connect(select, &QPushButton::clicked, this,
                [this, branch] { runDetached(handleSelectBranch(branch)); });
        // Registered so that redraw(), which continues right after the rebuild, can disable it
        // when a switch is blocked or running; a new button starts out enabled.
        m_selectButtons.append(select);
        row->addWidget(select, 0, Qt::AlignVCenter);
    }
    return card;
}

} // namespace pellacorda
