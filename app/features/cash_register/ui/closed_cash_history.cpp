/*
 * Shows one closed shift with its print, PDF and detail actions above a paged table of closed
 * shifts. The controls pass the user's choices (day, page, row, paper width) to the cash service,
 * and its changed signal runs rebuild(), which reads the service's state again and refills the
 * widgets through fillTable(). While the service loads or produces output, rebuild() disables the
 * controls. The date picker and the shift details are separate dialogs, each awaited by a
 * coroutine that may resume after this widget is gone.
 */
#include "features/cash_register/ui/closed_cash_history.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_register_display.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pellacorda {
namespace {

// Both bounds can be picked themselves.
const QDate firstPickableDay(1900, 1, 1);
const QDate lastPickableDay(2200, 1, 1);

// Returns the frame and hands its layout out through the second argument, which must not be null.
// Callers that keep just the layout get the frame back from its parentWidget().
QFrame *card(QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    setThemeRole(frame, ThemeRole::card);
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(20, 16, 20, 16);
    (*layout)->setSpacing(8);
    return frame;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextRole(label, TextRole::titleMedium);
    return label;
}

// Starts without text; rebuild() or a later setText() fills it. Wrapping lets long lines grow
// downwards, as the panel has no horizontal scroll bar.
QLabel *textLine(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// The icon is tinted with the theme's primary colour as it stands when the button is built.
QPushButton *
outlinedButton(const QString &text, const QString &icon, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(icon, ApplicationTheme::current().colors.primary));
    setButtonKind(button, ButtonKind::outlined);
    return button;
}

// A calendar over every pickable day; none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(const QDate &start, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("closing_date_picker"));
    dialog->setWindowTitle(QStringLiteral("Filtrar por data"));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("closing_date_calendar"));
    calendar->setDateRange(firstPickableDay, lastPickableDay);
    // The start day may be a temporary of the caller. It is read here, before the coroutine first
    // suspends, and must not be used after the await.
    calendar->setSelectedDate(start);
    calendar->setGridVisible(false);
    layout->addWidget(calendar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
    cancel->setObjectName(QStringLiteral("closing_date_cancel"));
    setButtonKind(cancel, ButtonKind::outlined);
    auto *confirm = new QPushButton(QStringLiteral("OK"), dialog);
    confirm->setObjectName(QStringLiteral("closing_date_confirm"));
    for (QPushButton *button : {cancel, confirm}) {
        // Keeps Enter from pressing one of these buttons as the dialog's automatic default, so
        // that on a day it goes to the calendar's activated signal.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // A double click or Enter on a day chooses it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // Shared between the slot and this coroutine, so the day can still be read after the dialog
    // and its calendar are gone. It stays empty unless the dialog is accepted.
    auto chosen = std::make_shared<std::optional<QDate>>();
    QObject::connect(dialog, &QDialog::accepted, calendar,
                     [calendar, chosen] { *chosen = calendar->selectedDate(); });
    QCoro::Task<std::optional<bool>> shown = awaitDialogOutcome(dialog);
    // The outcome itself is not needed: OK, a double click and Enter all end in accepted, which
    // has stored the day by now.
    co_await std::move(shown);
    co_return *chosen;
}

} // namespace

// Builds both cards once; later changes only alter texts, visibility, enabled states and table
// rows. The final rebuild() reads nearly every widget made here, so it has to stay after all of
// them.
ClosedCashHistory::ClosedCashHistory(CashRegisterProvider &cash, QWidget *parent)
    : QScrollArea(parent), m_cash(cash)
{
    setObjectName(QStringLiteral("closed_cash_history"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content widget through the viewport. Its child steps stop
    // there, so the cards deeper inside keep their own background.
    setStyleSheet(QStringLiteral("QScrollArea#closed_cash_history, "
                                 "QScrollArea#closed_cash_history > QWidget > QWidget "
                                 "{ background: transparent; }"));
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    setWidget(content);

    QVBoxLayout *last = nullptr;
    column->addWidget(card(content, &last));
    // The card's frame, taken back from its layout to serve as the parent of the widgets inside.
    QWidget *lastCard = last->parentWidget();
    last->addWidget(heading(QStringLiteral("Último fechamento"), lastCard));
    auto *filterRow = new QHBoxLayout;
    m_dateFilter = outlinedButton(QString(), QStringLiteral("calendar"),
                                  QStringLiteral("closing_date_filter"), lastCard);
    connect(m_dateFilter, &QPushButton::clicked, this, [this] { runDetached(chooseDate()); });
    filterRow->addWidget(m_dateFilter);
    m_clearDate = new QPushButton(QStringLiteral("Limpar data"), lastCard);
    m_clearDate->setObjectName(QStringLiteral("clear_closing_date"));
    setButtonKind(m_clearDate, ButtonKind::outlined);
    // Clearing uses the same call as choosing a day; no value means no day filter.
    connect(m_clearDate, &QPushButton::clicked, this,
            [this] { runDetached(m_cash.setClosingDate(std::nullopt)); });
    filterRow->addWidget(m_clearDate);
    m_busy = new QProgressBar(lastCard);
    m_busy->setObjectName(QStringLiteral("closed_history_busy"));
    // An empty range turns the bar into a moving indicator without a percentage, as the length of
    // the work is not known here.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(64, 4);
    filterRow->addWidget(m_busy);
    filterRow->addStretch(1);
    last->addLayout(filterRow);

    m_noClosing = textLine(lastCard, QStringLiteral("no_closing_text"));
    last->addWidget(m_noClosing);
    // Holds all that needs a closed shift, so rebuild() can hide it in one step when there is
    // none.
    m_closing = new QWidget(lastCard);
    auto *closing = new QVBoxLayout(m_closing);
    closing->setContentsMargins(0, 0, 0, 0);
    closing->setSpacing(6);
    m_operatorLine = textLine(m_closing, QStringLiteral("closing_operator_text"));
    setTextRole(m_operatorLine, TextRole::bodyMedium);
    closing->addWidget(m_operatorLine);
    m_status = textLine(m_closing, QStringLiteral("closing_status_text"));
    setTextRole(m_status, TextRole::titleSmall);
    closing->addWidget(m_status);
    m_metrics = textLine(m_closing, QStringLiteral("closing_metrics_text"));
    setTextRole(m_metrics, TextRole::bodyMedium);
    closing->addWidget(m_metrics);
    m_outputError = errorLine(m_closing, QStringLiteral("closing_output_error"));
    closing->addWidget(m_outputError);
    m_outputMessage = textLine(m_closing, QStringLiteral("closing_output_message"));
    m_outputMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    closing->addWidget(m_outputMessage);
    auto *outputs = new QHBoxLayout;
    m_paperWidth = new QComboBox(m_closing);
    m_paperWidth->setObjectName(QStringLiteral("closing_paper_width"));
    // The width in millimetres is stored as item data. The choice handler reads it from there and
    // rebuild() finds the item by it, so the label can change without touching either.
    m_paperWidth->addItem(QStringLiteral("80 mm"), 80);
    m_paperWidth->addItem(QStringLiteral("58 mm"), 58);
    // activated fires for a user's choice but not for setCurrentIndex(), so rebuild() can set the
    // item without sending the width back to the service.
    connect(m_paperWidth, &QComboBox::activated, this, [this](int index) {
        m_cash.setClosingPaperWidth(m_paperWidth->itemData(index).toInt());
    });
    outputs->addWidget(m_paperWidth);
    m_print =
        outlinedButton(QStringLiteral("Imprimir na Impressora Térmica"), QStringLiteral("print"),
                       QStringLiteral("print_closing_thermal"), m_closing);
    connect(m_print, &QPushButton::clicked, this,
            [this] { runDetached(m_cash.printClosingThermal()); });
    m_savePdf = outlinedButton(QStringLiteral("Salvar em PDF"), QStringLiteral("pdf"),
                               QStringLiteral("save_closing_pdf"), m_closing);
    connect(m_savePdf, &QPushButton::clicked, this,
            [this] { runDetached(m_cash.saveClosingPdf()); });
    m_details = outlinedButton(QStringLiteral("Detalhes do turno"), QStringLiteral("receipt"),
                               QStringLiteral("closing_details_button"), m_closing);
    // The session is fetched at the click and dies with this lambda. That is enough because
    // showDetails() reads both its references before it first suspends.
    connect(m_details, &QPushButton::clicked, this, [this] {
        if (const std::optional<CashSession> session = m_cash.lastClosedSession())
            runDetached(showDetails(*session, m_cash.closedSalesSummary(), this));
    });
    outputs->addWidget(m_print);
    outputs->addWidget(m_savePdf);
    outputs->addWidget(m_details);
    outputs->addStretch(1);
    closing->addLayout(outputs);
    last->addWidget(m_closing);

    QVBoxLayout *history = nullptr;
    column->addWidget(card(content, &history));
    QWidget *historyCard = history->parentWidget();
    history->addWidget(heading(QStringLiteral("Histórico de turnos fechados"), historyCard));
    m_noHistory = textLine(historyCard, QStringLiteral("no_history_text"));
    m_noHistory->setText(QStringLiteral("Nenhum turno fechado para exibir."));
    history->addWidget(m_noHistory);
    // The seven columns are tied to the header labels below and to the cells array and column loop
    // in fillTable(); all of them have to change together.
    m_table = new QTableWidget(0, 7, historyCard);
    m_table->setObjectName(QStringLiteral("closed_history_table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Data/Hora"), QStringLiteral("Operador"),
                                        QStringLiteral("Status"), QStringLiteral("Vendas"),
                                        QStringLiteral("Esperado"), QStringLiteral("Contado"),
                                        QStringLiteral("Diferença")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // fillTable() makes the table tall enough for all its rows, so it needs no vertical bar of its
    // own.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the general mode, which would otherwise override it: the operator column takes the
    // spare width while the others fit their content.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setWordWrap(false);
    // The shift's id sits in the first cell of the row, whichever column was clicked.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QString id = m_table->item(row, 0)->data(Qt::UserRole).toString();
        runDetached(m_cash.selectClosedSession(id));
    });
    history->addWidget(m_table);

    m_pager = new QWidget(historyCard);
    auto *pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    const QColor ink = ApplicationTheme::current().textMain;
    m_previous = new QToolButton(m_pager);
    m_previous->setObjectName(QStringLiteral("history_previous_page"));
    m_previous->setIcon(appIcon(QStringLiteral("chevron_left"), ink));
    m_previous->setToolTip(QStringLiteral("Página anterior"));
    m_previous->setAutoRaise(true);
    // Pages count from zero. The step is not checked here; rebuild() keeps the button disabled on
    // the first page, and the next button on the last.
    connect(m_previous, &QToolButton::clicked, this,
            [this] { runDetached(m_cash.setHistoryPage(m_cash.historyPage() - 1)); });
    m_pageText = textLine(m_pager, QStringLiteral("history_page_text"));
    m_pageText->setWordWrap(false);
    m_next = new QToolButton(m_pager);
    m_next->setObjectName(QStringLiteral("history_next_page"));
    m_next->setIcon(appIcon(QStringLiteral("chevron_right"), ink));
    m_next->setToolTip(QStringLiteral("Próxima página"));
    m_next->setAutoRaise(true);
    connect(m_next, &QToolButton::clicked, this,
            [this] { runDetached(m_cash.setHistoryPage(m_cash.historyPage() + 1)); });
    pager->addStretch(1);
    pager->addWidget(m_previous);
    pager->addWidget(m_pageText);
    pager->addWidget(m_next);
    history->addWidget(m_pager);
    column->addStretch(1);

    // Connected before the first fill, which is needed because the signal does not report the
    // state the service already has.
    connect(&m_cash, &CashRegisterProvider::changed, this, &ClosedCashHistory::rebuild);
    rebuild();
}

// Picks the day the calendar opens on: the active filter, else the day the shown shift was closed,
// else today.
QDate ClosedCashHistory::pickerStartDate() const
{
    if (m_cash.closingDate())
        return *m_cash.closingDate();
    if (const std::optional<CashSession> last = m_cash.lastClosedSession())
        return toLocalDateTime(*last->closedAt()).date();
    return QDate::currentDate();
}

// Lets the user pick a day and filters by it; cancelling leaves the current filter as it was.
QCoro::Task<> ClosedCashHistory::chooseDate()
{
    // Taken before the await because this widget may be destroyed while the picker is open. After
    // it the coroutine uses this reference and no member.
    CashRegisterProvider &cash = m_cash;
    QCoro::Task<std::optional<QDate>> picking = pickDate(pickerStartDate(), this);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (!chosen)
        co_return;
    QCoro::Task<> filtering = cash.setClosingDate(chosen);
    co_await std::move(filtering);
}

// Brings all widgets in line with the service. It runs on each change signal, so it must not call
// anything on the service that would raise that signal again.
void ClosedCashHistory::rebuild()
{
    const bool busy = m_cash.isLoading() || m_cash.isOutputBusy();
    const std::optional<QDate> &day = m_cash.closingDate();
    m_dateFilter->setText(day ? cashDay(*day) : QStringLiteral("Filtrar por data"));
    m_clearDate->setVisible(day.has_value());
    m_busy->setVisible(busy);

    const std::optional<CashSession> last = m_cash.lastClosedSession();
    // Either this text or the closing block shows. The text tells an empty day filter result apart
    // from having no closings at all.
    m_noClosing->setVisible(!last);
    m_noClosing->setText(day ? QStringLiteral("Nenhum fechamento encontrado nesta data.")
                             : QStringLiteral("Nenhum fechamento registrado."));
    m_closing->setVisible(last.has_value());
    // Without a shift these widgets keep their old contents, which do not show because their
    // parent is hidden.
    if (last) {
        m_operatorLine->setText(QStringLiteral("Operador: ") + last->operatorName() +
                                QStringLiteral(" • Fechado em: ") +
                                cashDateTime(*last->closedAt()));
        m_status->setText(closingStatusText(ClosedShift::of(*last)));
        m_metrics->setText(
            closingMetricLines(*last, m_cash.closedSalesSummary()).join(QLatin1Char('\n')));
        showErrorLine(m_outputError, m_cash.closingOutputError());
        m_outputMessage->setText(m_cash.closingOutputMessage().value_or(QString()));
        m_outputMessage->setVisible(m_cash.closingOutputMessage().has_value());
        // For a width that is not in the list findData() gives -1, which leaves the box with no
        // item chosen.
        m_paperWidth->setCurrentIndex(m_paperWidth->findData(m_cash.closingPaperWidth()));
    }

    const QList<ClosedShift> &page = m_cash.closedHistoryPage();
    m_noHistory->setVisible(page.isEmpty());
    m_table->setVisible(!page.isEmpty());
    // Called for an empty page too, so that old rows are removed. The shift shown above is passed
    // along to be highlighted if it is on this page.
    fillTable(page, last ? std::optional(last->id()) : std::nullopt);
    const int pages = m_cash.historyPageCount();
    m_pager->setVisible(pages > 0);
    // The page is shown counting from one: page 0 of 3 reads "Página 1 de 3". With no pages the
    // pager is hidden, so "1 de 0" does not appear.
    m_pageText->setText(
        QStringLiteral("Página %1 de %2 • 10 por página").arg(m_cash.historyPage() + 1).arg(pages));

    // The list needs its element type spelled out, since the controls have different classes. The
    // page buttons are left out because they also depend on the position.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_dateFilter, m_clearDate, m_paperWidth, m_print, m_savePdf, m_details, m_table})
        control->setEnabled(!busy);
    // With three pages, page 0 allows only next (0 + 1 < 3) and page 2 only previous (2 + 1 is not
    // below 3). With no pages both stay off.
    m_previous->setEnabled(!busy && m_cash.historyPage() > 0);
    m_next->setEnabled(!busy && m_cash.historyPage() + 1 < pages);
}

// Rewrites the rows from the page, selects the one whose id matches and fits the table's height to
// the result. An id that is not on the page, or none, leaves no row selected.
void ClosedCashHistory::fillTable(const QList<ClosedShift> &page,
                                  const std::optional<QString> &selectedId)
{
    // Keeps the table's own signals quiet while rows are replaced and selected, so a refill does
    // not look like a user's action.
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
    // Drops surplus rows; in those that stay, setItem() deletes the old item and takes ownership
    // of the new one.
    m_table->setRowCount(int(page.size()));
    const QHash<QString, ReportSummary> &summaries = m_cash.closedSummaries();
    for (int row = 0; row < page.size(); ++row) {
        const ClosedShift &shift = page[row];
        const CashSession &session = shift.session;
        const auto summary = summaries.constFind(session.id());
        // In the order of the header labels. A missing summary or count is shown as a word, so it
        // cannot be mistaken for an amount of zero.
        const QString cells[] = {
            cashDateTime(*session.closedAt()),
            session.operatorName(),
            closingStatusText(shift),
            summary == summaries.cend() ? QStringLiteral("Indisponível")
                                        : cashMoney(summary->netTotal),
            cashMoney(shift.expectedCashInDrawer),
            session.declaredCash() ? cashMoney(*session.declaredCash())
                                   : QStringLiteral("Não informado"),
            closingDifferenceText(shift),
        };
        for (int column = 0; column < 7; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Columns 3 to 6 hold sales, expected, counted and difference, and are aligned right
            // so that amounts line up.
            if (column >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        // Has to follow the column loop, which creates the item. The click handler reads the id
        // from here.
        m_table->item(row, 0)->setData(Qt::UserRole, session.id());
        // An empty optional equals no id, so nothing is selected then.
        if (session.id() == selectedId)
            m_table->selectRow(row);
    }
    // Every row shows: the panel scrolls, not the table.
    int height = m_table->horizontalHeader()->height() + 2 * m_table->frameWidth();
    // Adds up real row heights: a header of 30, a frame of 1 on each side and ten rows of 30 make
    // 30 + 2 + 300 = 332.
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    // A visible horizontal bar takes its height from the rows' area and would cover part of the
    // last row.
    if (m_table->horizontalScrollBar()->isVisible())
        height += m_table->horizontalScrollBar()->height();
    m_table->setFixedHeight(height);
}

// Builds a read-only dialog about one shift and finishes when it closes. The session and summary
// references are used while building, before the await; they may be gone afterwards, so nothing
// below it may read them.
QCoro::Task<> ClosedCashHistory::showDetails(const CashSession &session,
                                             const std::optional<ReportSummary> &summary,
                                             QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("closing_details_dialog"));
    const QString title = QStringLiteral("Detalhes do turno • ") + session.operatorName();
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *titleLabel = new QLabel(title, dialog);
    setTextRole(titleLabel, TextRole::titleLarge);
    layout->addWidget(titleLabel);

    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 12, 0);
    lines->setSpacing(6);
    // Adds a wrapped, selectable line at the bottom of the content and returns its label, which
    // lets the movement loop name it.
    const auto addLine = [&](const QString &text, TextRole role = TextRole::bodyMedium) {
        auto *label = new QLabel(text, content);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextRole(label, role);
        lines->addWidget(label);
        return label;
    };
    addLine(QStringLiteral("Abertura: ") + cashDateTime(session.openedAt()));
    // A session without a closing time still gets this line, with nothing after the label.
    addLine(QStringLiteral("Fechamento: ") +
            (session.closedAt() ? cashDateTime(*session.closedAt()) : QString()));
    addLine(closingStatusText(ClosedShift::of(session)), TextRole::titleSmall);
    addLine(QStringLiteral("Fundo inicial: ") + cashMoney(session.initialAmount()));
    for (const QString &metric : closingMetricLines(session, summary))
        addLine(metric);
    // Missing and empty notes are both left out, so no blank line appears.
    if (session.closingNotes() && !session.closingNotes()->isEmpty())
        addLine(*session.closingNotes());
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider);
    addLine(QStringLiteral("Movimentações do turno"), TextRole::titleSmall);
    if (session.movements().isEmpty())
        addLine(QStringLiteral("Nenhuma movimentação registrada no turno."));
    // Each movement takes two labels: type and amount as a small title, then time, payment and
    // description in smaller text. The title labels all share one object name.
    for (const CashMovement &movement : session.movements()) {
        addLine(cashMovementTypeLabel(movement.type()) + QStringLiteral(" • ") +
                    cashMoney(movement.amount()),
                TextRole::titleSmall)
            ->setObjectName(QStringLiteral("closing_details_movement"));
        addLine(cashDateTime(movement.createdAt()) + QStringLiteral(" • ") +
                    movement.paymentDisplayName() + QLatin1Char('\n') +
                    movement.description().value_or(QStringLiteral("Sem observação")),
                TextRole::bodySmall);
    }
    // Keeps a short list at the top instead of spreading it over the height.
    lines->addStretch(1);
    QScrollArea *scroll = plainScrollArea(content, dialog);
    scroll->setObjectName(QStringLiteral("closing_details_content"));
    // The dialog takes its size from this fixed area, so a shift with many movements scrolls
    // rather than enlarging the window.
    scroll->setFixedSize(700, 500);
    layout->addWidget(scroll);

    auto *close = new QPushButton(QStringLiteral("Fechar detalhes"), dialog);
    close->setObjectName(QStringLiteral("close_closing_details"));
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    QCoro::Task<std::optional<bool>> shown = awaitDialogOutcome(dialog);
    // The outcome is dropped: closing by the button or in any other way changes nothing.
    co_await std::move(shown);
}

} // namespace pellacorda
