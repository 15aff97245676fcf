/*
 * Shows one period's sold products in a dialog and hands the report to a caller-supplied function
 * for output. The constructor builds the widgets and starts the first load; startLoading() resets
 * the view and numbers the request, load() awaits the loader, and showReport() fills the table and
 * totals. A stacked widget switches between the loading, failure, table and empty pages. Both
 * m_reportReady and m_busy decide through updateActions() which buttons work, so code that changes
 * either flag calls it afterwards. After a wait, the coroutines check that the dialog still exists
 * before touching its members.
 */
#include "features/reports/ui/sold_products_dialog.h"

#include "core/formatters/money_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "core/utils/detached_task.h"
#include "core/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Indexes into m_body, so the order must match the constructor's addWidget() calls: busy page 0,
// failure page 1, table page 2, empty label 3. Adding or moving a page means changing both places.
enum BodyPage { loadingPage, failedPage, tablePage, emptyPage };

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Makes a table item that can be selected but not edited, as the flags leave out
// Qt::ItemIsEditable. Callers pass only the horizontal alignment; vertical centring is added here.
// The table takes ownership in setItem().
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The report period and the actions are moved into members because load() and output() use them
// long after construction. Widgets are created without a parent and get one when they join a
// layout or the stack.
SoldProductsDialog::SoldProductsDialog(ReportPeriod period,
                                       SoldProductsDialogActions actions,
                                       QWidget *parent)
    : QDialog(parent), m_period(std::move(period)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sold_products_dialog"));
    setWindowTitle(QStringLiteral("Produtos vendidos"));
    // Without a parent a height of 700 is assumed, which gives 700 * 60 / 100 = 420 for the
    // content and 540 for the dialog. For a 500-pixel window the share is 300, so the dialog's
    // floor of 360 applies and it becomes 480 high.
    const int windowHeight = parent ? parent->window()->height() : 700;
    resize(900 + 48, std::max(360, windowHeight * 60 / 100) + 120);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Produtos vendidos"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *content = new QWidget;
    // The width is fixed, so resizing the dialog sideways does not stretch the table; the 48 extra
    // pixels in resize() leave room around it.
    content->setFixedWidth(900);
    content->setMinimumHeight(std::max(240, windowHeight * 60 / 100));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *periodLine = new QLabel(m_period.daysText());
    periodLine->setObjectName(QStringLiteral("sold_products_period"));
    column->addWidget(periodLine);
    auto *note = new QLabel(
        QStringLiteral("Valores dos itens antes de descontos/acréscimos gerais da venda."));
    note->setStyleSheet(QStringLiteral("color: #5f6368;"));
    column->addWidget(note);
    column->addWidget(divider());

    m_body = new QStackedWidget;
    auto *busy = new QProgressBar;
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setObjectName(QStringLiteral("sold_products_busy"));
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addStretch();
    busyLayout->addWidget(busy);
    busyLayout->addStretch();
    m_body->addWidget(busyPage);

    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch();
    auto *failure = new QLabel(QStringLiteral("Não foi possível carregar os produtos vendidos."));
    failure->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(failure);
    auto *retry = new QPushButton(QStringLiteral("Tentar novamente"));
    retry->setObjectName(QStringLiteral("sold_products_retry"));
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();
    m_body->addWidget(failed);
    // A retry takes the same path as the first load, including a new request number.
    connect(retry, &QPushButton::clicked, this, [this] { startLoading(); });

    auto *tableBox = new QWidget;
    auto *tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(QStringLiteral("sold_products_table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                        QStringLiteral("Quantidade vendida"),
                                        QStringLiteral("Valor total vendido (R$)")});
    // Headers are aligned by hand to match the right-aligned quantity and value cells that
    // showReport() creates.
    m_table->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->horizontalHeaderItem(3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setColumnWidth(0, 140);
    m_table->setColumnWidth(1, 260);
    m_table->setColumnWidth(2, 170);
    m_table->setColumnWidth(3, 200);
    tableLayout->addWidget(m_table);
    m_body->addWidget(tableBox);

    auto *empty = new QLabel(QStringLiteral("Nenhum produto vendido no período."));
    empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(empty);
    // The stretch factor gives the pages the spare height, while the totals below keep their own
    // size.
    column->addWidget(m_body, 1);

    column->addWidget(divider());
    m_quantity = new QLabel;
    m_quantity->setObjectName(QStringLiteral("sold_products_quantity"));
    column->addWidget(m_quantity);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("sold_products_total"));
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    column->addWidget(m_total);
    layout->addWidget(content, 1);

    auto *actionsRow = new QHBoxLayout;
    actionsRow->addStretch();
    m_outputButton = new QPushButton(QIcon(QStringLiteral(":/assets/icons/print.svg")),
                                     QStringLiteral("Gerar PDF / Imprimir"));
    m_outputButton->setObjectName(QStringLiteral("sold_products_output"));
    m_outputButton->setStyleSheet(m_actions.outputButtonStyle);
    m_closeButton = new QPushButton(QStringLiteral("Fechar"));
    m_closeButton->setObjectName(QStringLiteral("sold_products_close"));
    actionsRow->addWidget(m_outputButton);
    actionsRow->addWidget(m_closeButton);
    layout->addLayout(actionsRow);
    connect(m_outputButton, &QPushButton::clicked, this, [this] { runDetached(output()); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Must stay last: startLoading() writes to the labels, the stack and both buttons, and those
    // pointers have no value until the code above has run.
    startLoading();
}

// Puts the dialog back into its loading state before asking for the report, so totals from an
// earlier attempt never stand beside the busy page.
void SoldProductsDialog::startLoading()
{
    m_reportReady = false;
    m_quantity->setText(QStringLiteral("Total de itens vendidos: ") + toBrazilianQuantity(0));
    m_total->setText(QStringLiteral("Valor total: R$ ") + toBrazilianMoney(0));
    m_body->setCurrentIndex(loadingPage);
    updateActions();
    // The number is raised before load() receives it, so the newest request always equals
    // m_request.
    runDetached(load(++m_request));
}

// Awaits the loader and shows either the report or the failure page. The request number is taken
// by value, so it stays fixed while m_request moves on.
QCoro::Task<> SoldProductsDialog::load(quint64 request)
{
    QPointer<SoldProductsDialog> self(this);
    std::optional<SoldProductsReport> report;
    try {
        // The loader is called inside the try, so an exception thrown by the call itself ends on
        // the failure page just like one delivered by the await.
        QCoro::Task<SoldProductsReport> reading = m_actions.loader(m_period);
        report = co_await std::move(reading);
    } catch (const std::exception &) {
        // Shown below as the failed page.
    }
    // The pointer is tested first because reading m_request needs a living dialog. If request 1 is
    // still waiting when request 2 starts, m_request is 2 and the result of request 1 is dropped
    // without changing page or buttons.
    if (!self || request != m_request)
        co_return;
    if (report)
        showReport(*report);
    else
        m_body->setCurrentIndex(failedPage);
    // Output is enabled only when a report arrived; an empty report counts as one, so it can be
    // output too.
    m_reportReady = report.has_value();
    updateActions();
}

// Replaces the table's contents and totals with the report's, then picks the page. An empty report
// still gets its totals written.
void SoldProductsDialog::showReport(const SoldProductsReport &report)
{
    const QList<SoldProduct> &items = report.items();
    m_table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const SoldProduct &product = items.at(row);
        // Trimming serves only the blank test: a code of spaces shows as a dash, while any other
        // code appears exactly as stored.
        const QString code = product.code.trimmed();
        m_table->setItem(row, 0, cell(code.isEmpty() ? QStringLiteral("—") : product.code));
        m_table->setItem(row, 1, cell(product.description));
        m_table->setItem(row, 2, cell(toBrazilianQuantity(product.quantity), Qt::AlignRight));
        // Cents become reais only for display, so 12345 is formatted from 123.45.
        m_table->setItem(row, 3,
                         cell(toBrazilianMoney(double(product.cents) / 100), Qt::AlignRight));
    }
    // Runs after the cells are filled, since row heights depend on how the wrapped text breaks.
    m_table->resizeRowsToContents();
    m_body->setCurrentIndex(items.isEmpty() ? emptyPage : tablePage);
    m_quantity->setText(QStringLiteral("Total de itens vendidos: ") +
                        toBrazilianQuantity(report.quantity()));
    m_total->setText(QStringLiteral("Valor total: R$ ") + toBrazilianMoney(report.total()));
}

// Asks for the output choice, runs the output and reports the outcome in a snack bar. The busy
// flag spans the awaited part and is cleared on success and on failure alike.
QCoro::Task<> SoldProductsDialog::output()
{
    if (m_busy)
        co_return;
    QPointer<SoldProductsDialog> self(this);
    // A cancelled choice returns before m_busy is set, so there is no state to restore. The dialog
    // is checked as well, because it may be gone by the time the chooser returns.
    const std::optional<ReceiptOutputChoice> choice = m_actions.chooseOutput(this, true);
    if (!choice || !self)
        co_return;
    m_busy = true;
    updateActions();
    // Stays unset only when the output throws; an empty message still counts as success.
    std::optional<QString> message;
    try {
        QCoro::Task<QString> sending = m_actions.onOutput(
            choice->paperWidthMm, choice->action == ReceiptOutputChoice::Action::print);
        message = co_await std::move(sending);
    } catch (const std::exception &) {
        // Reported below, without the underlying text.
    }
    if (!self)
        co_return;
    if (message)
        showSnackBar(this, *message);
    else
        showSnackBar(this, QStringLiteral("Não foi possível gerar o relatório. Tente novamente."),
                     {.kind = SnackBarKind::failure, .durationMs = 4000});
    m_busy = false;
    updateActions();
}

// Escape, the window's close button and "Fechar" all arrive here in a QDialog, so this one test
// keeps the dialog open during an output.
void SoldProductsDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

// Derives both buttons from the two flags. Output needs a loaded report and no running output;
// closing needs only the latter, so it stays possible while a report loads.
void SoldProductsDialog::updateActions()
{
    m_outputButton->setEnabled(!m_busy && m_reportReady);
    m_closeButton->setEnabled(!m_busy);
}

} // namespace pellacorda
