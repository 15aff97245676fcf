/*
 * Intercepts the close event of the window it sits in and turns it into an asynchronous question.
 * The event filter refuses the event at once, then a detached coroutine awaits requestExit() and
 * closes the window again if the answer allows it. One flag lets that second close through, and
 * another, shared with the open dialog, stops a second question from being stacked on the first.
 * The sale's state is read before the question and again after a yes, because it can change in
 * between.
 */
#include "features/pdv/ui/desktop_exit_guard.h"

#include "core/formatters/money_formatter.h"
#include "core/utils/detached_task.h"
#include "core/widgets/confirmation_dialog.h"
#include "features/pdv/application/pdv_provider.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// A copy of the sale's state at one moment, so the question shown and the decision taken from it
// rest on the same facts. The total is used only in the text.
struct CheckoutState
{
    bool hasItems = false;
    bool inProgress = false;
    double netTotal = 0;

    bool blocked() const { return hasItems || inProgress; }
};

// Without a point of sale the defaults apply: nothing blocks, and the operator gets the plain exit
// question.
CheckoutState stateOf(const PdvProvider *pdv)
{
    if (!pdv)
        return {};
    // Filled by position, so the order here must follow the order of the fields.
    return {!pdv->isEmpty(), pdv->isCheckoutInProgress(), pdv->cartNetTotal()};
}

Confirmation questionFor(const CheckoutState &state)
{
    const ConfirmationButton back{.text = QStringLiteral("Voltar para a venda"),
                                  .key = QStringLiteral("exit_guard_back"),
                                  .focused = true};
    // Tested before the running checkout, so when both hold, the operator sees the total and the
    // advice to finish or cancel. The two blocked cases offer only the way back, with no button
    // that answers yes.
    if (state.hasItems)
        return {.title = QStringLiteral("Venda em andamento!"),
                .text = QStringLiteral("Existem produtos adicionados no pedido atual (Total: R$ ") +
                        toBrazilianMoney(state.netTotal) +
                        QStringLiteral("). Para fechar o sistema, conclua ou cancele a venda em "
                                       "andamento."),
                .sign = ConfirmationSign::warning,
                .buttons = {back},
                .key = QStringLiteral("exit_guard_dialog")};
    if (state.inProgress)
        return {.title = QStringLiteral("Venda em andamento!"),
                .text = QStringLiteral("Aguarde a finalização da venda antes de sair."),
                .sign = ConfirmationSign::warning,
                .buttons = {back},
                .key = QStringLiteral("exit_guard_dialog")};
    return {.title = QStringLiteral("Deseja sair do sistema?"),
            .text = QStringLiteral("Tem certeza que deseja fechar o Pellacorda Desktop?"),
            .sign = ConfirmationSign::exit,
            .buttons = {{.text = QStringLiteral("Cancelar"),
                         .key = QStringLiteral("exit_guard_cancel"),
                         .focused = true},
                        {.text = QStringLiteral("Sim, sair"),
                         .key = QStringLiteral("exit_guard_confirm"),
                         .answersYes = true}},
            .key = QStringLiteral("exit_guard_dialog")};
}

// Clears the mark however the question ends, a failure included; shared, so a guard gone
// meanwhile leaves nothing dangling.
class DialogMark
{
public:
    explicit DialogMark(std::shared_ptr<bool> mark) : m_mark(std::move(mark)) { *m_mark = true; }
    ~DialogMark() { *m_mark = false; }
    // Copying is ruled out because the destructor of a copy would clear the mark while the
    // question is still open.
    DialogMark(const DialogMark &) = delete;
    DialogMark &operator=(const DialogMark &) = delete;

private:
    std::shared_ptr<bool> m_mark;
};

} // namespace

DesktopExitGuard::DesktopExitGuard(std::function<const PdvProvider *()> pointOfSale,
                                   QWidget *content,
                                   QWidget *parent)
    : QWidget(parent), m_pointOfSale(std::move(pointOfSale))
{
    setObjectName(QStringLiteral("desktop_exit_guard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content);
}

// The tracked pointer reads as null once the window is destroyed, so the filter is removed only
// from a window that still exists.
DesktopExitGuard::~DesktopExitGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

// The filter is installed here rather than in the constructor, because the guard may be placed in
// its final window only later.
void DesktopExitGuard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
}

void DesktopExitGuard::watchWindow()
{
    QWidget *window = this->window();
    // Repeated shows in the same window end here. If the guard was moved to another window, the
    // filter moves along with it.
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

bool DesktopExitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_closing)
        return QWidget::eventFilter(watched, event);
    event->ignore();
    // The guard is passed as a parameter, not captured: captures live in the temporary lambda,
    // which is gone once the coroutine suspends, whereas parameters are kept in its frame.
    runDetached([](QPointer<DesktopExitGuard> guard) -> QCoro::Task<> {
        const bool leave = co_await guard->requestExit();
        if (leave && guard && guard->m_window) {
            // Must be set before close(), which sends its close event straight through this
            // filter; otherwise the question would be asked again.
            guard->m_closing = true;
            guard->m_window->close();
        }
    }(this));
    return true;
}

QCoro::Task<bool> DesktopExitGuard::requestExit()
{
    // A hidden guard or a question already open answers no, so a second close request while the
    // dialog waits changes nothing.
    if (!isVisible() || *m_dialogOpen)
        co_return false;
    const QPointer<DesktopExitGuard> self(this);
    const CheckoutState before = stateOf(m_pointOfSale());
    bool yes = false;
    {
        const DialogMark mark(m_dialogOpen);
        Confirmation question = questionFor(before);
        yes = co_await askConfirmation(this, std::move(question));
        // Leaving here still clears the mark, which holds its own share of the flag and does not
        // need the guard.
        if (!self)
            co_return false;
    }
    // A request that began blocked is refused even if the sale ended while the notice was open;
    // the operator has to ask to leave again.
    if (before.blocked() || !yes)
        co_return false;
    // The sale may have started while the question waited.
    co_return !stateOf(m_pointOfSale()).blocked();
}

} // namespace pellacorda
