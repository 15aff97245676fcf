/*
 * Lays out the scrolling settings page once, then keeps its mode cards, progress bar, error text
 * and payment entry in step with the PDV settings and, where there is one, the operator session.
 * State flows one way: a change in either provider runs showState, which rewrites the widgets from
 * what the providers report. Taps go the other way, as detached tasks on the same settings
 * provider, and their result comes back through that watch. Both sections have to be built before
 * showState first runs, because it uses the widgets they create without checking them.
 */
#include "features/settings/ui/settings_screen.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/ui/payment_settings_screen.h"
#include "features/settings/ui/settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

struct ModeLook
{
    PdvMode mode;
    // Read with fromLatin1, unlike the two texts below, so the name has to stay within Latin-1.
    const char *icon;
    const char *title;    // UTF-8
    const char *subtitle; // UTF-8
};

// One card is built per row, left to right in this order. A mode without a row gets no card, so
// showState would mark none as selected while that mode is active.
const ModeLook modeLooks[] = {
    {PdvMode::supermarket, "keyboard", "Supermercado / Teclado e Leitor",
     "Busca no topo e tabela com código, descrição, unidade, estoque e preço."},
    {PdvMode::touch, "touch_app", "Venda Rápida / Touch",
     "Abas de categorias e grade de produtos com fotos locais."},
};

// A section of the page: a card with its heading and explanation; its content goes below them.
QVBoxLayout *
section(const QString &objectName, const QString &heading, const QString &line, QWidget **frame)
{
    // Has no parent yet; adding the returned frame to the page's column gives it its owner.
    auto *box = new QWidget;
    box->setObjectName(objectName);
    setThemeRole(box, ThemeRole::card);
    // Makes this plain QWidget paint a background that comes from a style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(8);
    layout->addWidget(textLabel(heading, TextRole::titleMedium, box, true));
    layout->addWidget(textLabel(line, TextRole::bodyMedium, box, true));
    *frame = box;
    return layout;
}

// The cards' own look: outlined, and filled with a tint of the primary colour when selected.
QString modeCardStyle(const QString &objectName)
{
    const ThemeData &theme = ApplicationTheme::current();
    QColor tint = theme.colors.primary;
    tint.setAlphaF(0.10);
    // The selector carries the object name, so the look reaches this card and not the widgets
    // inside it; the name must therefore be set before this is called. The tint is written as
    // HexArgb because plain name() drops the alpha, which would turn the 10% fill into solid
    // primary colour.
    return QStringLiteral("QPushButton#%1 { background: transparent; border: 1px solid %2;"
                          " border-radius: 10px; text-align: left; }"
                          "QPushButton#%1:checked { background: %3; border: 2px solid %4; }"
                          "QPushButton#%1:hover { border-color: %4; }")
        .arg(objectName, theme.colors.outline.name(), tint.name(QColor::HexArgb),
             theme.colors.primary.name());
}

} // namespace

SettingsScreen::SettingsScreen(ProviderTree &providers, const SettingsCards &cards, QWidget *parent)
    : QWidget(parent)
    , m_settings(providers.read<PdvSettingsProvider>())
    , m_operatorSession(providers.find<OperatorSessionProvider>())
{
    setObjectName(QStringLiteral("settings_screen"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("settings_page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        textLabel(QStringLiteral("Configurações"), TextRole::headlineSmall, page, true));
    // Calling an empty std::function throws, so a card that was not given is skipped and the next
    // one moves up into its place.
    const auto place = [column](const SettingsCardFactory &card) {
        if (card)
            column->addWidget(card());
    };
    place(cards.issuer);
    place(cards.nfce);
    column->addWidget(buildModeSection());
    place(cards.operators);
    column->addWidget(buildPaymentSection());
    place(cards.printer);
    // Takes up the spare height, so that on a tall window the cards stay together at the top.
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(page);
    // The page follows the viewport's width, which lets the wrapped texts break anew instead of
    // needing the horizontal bar switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    providers.watch<PdvSettingsProvider>(this, [this] { showState(); });
    // The session decides whether the payment section shows, so a change of operator must run
    // showState too; without a session there is nothing to watch.
    if (m_operatorSession)
        providers.watch<OperatorSessionProvider>(this, [this] { showState(); });
    showState();
}

QWidget *SettingsScreen::buildModeSection()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout =
        section(QStringLiteral("pdv_mode_section"), QStringLiteral("Modo de operação do PDV"),
                QStringLiteral("Escolha a apresentação usada neste computador. A "
                               "preferência é salva localmente."),
                &frame);
    m_progress = new QProgressBar(frame);
    m_progress->setObjectName(QStringLiteral("pdv_mode_progress"));
    // An empty range makes the bar a running busy indicator, as a save has no measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);
    m_error = new QLabel(frame);
    m_error->setObjectName(QStringLiteral("pdv_mode_error"));
    m_error->setWordWrap(true);
    setThemeRole(m_error, ThemeRole::errorText);
    layout->addWidget(m_error);

    const ThemeData &theme = ApplicationTheme::current();
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    for (const ModeLook &look : modeLooks) {
        auto *card = new QPushButton(frame);
        card->setObjectName(QStringLiteral("pdv_mode_") + pdvModeName(look.mode));
        card->setCheckable(true);
        card->setAutoExclusive(false);
        card->setStyleSheet(modeCardStyle(card->objectName()));
        card->setMinimumHeight(92);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *inside = new QHBoxLayout(card);
        inside->setContentsMargins(16, 12, 16, 12);
        inside->setSpacing(14);
        inside->addWidget(iconLabel(QString::fromLatin1(look.icon), theme.colors.primary, card, 32),
                          0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            textLabel(QString::fromUtf8(look.title), TextRole::titleSmall, card, true));
        texts->addWidget(
            textLabel(QString::fromUtf8(look.subtitle), TextRole::bodySmall, card, true));
        inside->addLayout(texts, 1);
        auto *mark = new QRadioButton(card);
        mark->setObjectName(card->objectName() + QStringLiteral("_radio"));
        // Radio buttons are auto-exclusive by default; with that off, the mark is set by showState
        // alone.
        mark->setAutoExclusive(false);
        // Keeps the keyboard focus on the card, so each mode is one tab stop rather than two.
        mark->setFocusPolicy(Qt::NoFocus);
        inside->addWidget(mark, 0, Qt::AlignVCenter);
        // The whole card takes the tap.
        for (QWidget *child : card->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        const PdvMode mode = look.mode;
        // Uses clicked, not toggled: showState calls setChecked, which emits toggled on a change,
        // and a save would then start from a mere redraw.
        connect(card, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
        m_modeCards.insert(mode, {card, mark});
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    return frame;
}

QWidget *SettingsScreen::buildPaymentSection()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout =
        section(QStringLiteral("payment_section"), QStringLiteral("Formas de Pagamento"),
                QStringLiteral("Ative, desative e configure as formas de pagamento disponíveis no "
                               "PDV, como dinheiro, pix, cartão e parcelamento."),
                &frame);
    auto *open = new QPushButton(QStringLiteral("Configurar Formas de Pagamento"), frame);
    open->setObjectName(QStringLiteral("configure_payments_button"));
    open->setIcon(
        appIcon(QStringLiteral("settings"), ApplicationTheme::current().filledButton.foreground));
    connect(open, &QPushButton::clicked, this, &SettingsScreen::openPaymentSettings);
    layout->addWidget(open, 0, Qt::AlignLeft);
    // Kept so that showState can hide the whole card, heading included.
    m_paymentSection = frame;
    return frame;
}

void SettingsScreen::chooseMode(PdvMode mode)
{
    if (!m_settings.isLoading() && !m_settings.isSaving()) {
        // The outcome shows through the settings' own state; a refused permission is left to
        // the handler of uncaught failures.
        runDetached([](PdvSettingsProvider &settings, PdvMode mode) -> QCoro::Task<> {
            // Settings and mode come in as parameters, not captures: parameters live in the
            // coroutine's frame, while captures would die with the temporary lambda at the first
            // suspension.
            co_await settings.selectMode(mode);
        }(m_settings, mode));
    }
    // The tapped card checked itself; the marks follow the settings alone.
    showState();
}

void SettingsScreen::openPaymentSettings()
{
    // Detached, so the click handler returns while the dialog is still open.
    runDetached(PaymentSettingsScreen::show(m_settings, this));
}

// Safe to repeat at any time, since it derives everything from the providers and keeps nothing
// between calls. For example, a tap on the card already selected unchecks it, and the call at the
// end of chooseMode checks it again.
void SettingsScreen::showState()
{
    const bool busy = m_settings.isLoading() || m_settings.isSaving();
    m_progress->setVisible(busy);
    m_error->setText(m_settings.errorMessage().value_or(QString()));
    m_error->setVisible(m_settings.errorMessage().has_value());
    for (auto card = m_modeCards.cbegin(); card != m_modeCards.cend(); ++card) {
        const bool selected = card.key() == m_settings.mode();
        card.value().card->setChecked(selected);
        card.value().mark->setChecked(selected);
        // Mirrors the guard in chooseMode: while loading or saving, no card can be tapped.
        card.value().card->setEnabled(!busy);
    }
    // Without a session the section is visible; with one, it shows only while that operator can
    // administer.
    m_paymentSection->setVisible(!m_operatorSession || m_operatorSession->canAdminister());
}

} // namespace pellacorda
