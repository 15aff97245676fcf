#pragma once

#include "features/pdv/ui/sale_history_actions.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace pellacorda {

class SaleRowDelegate;
class SalesHistoryTableModel;

// The sales history tab: the period chips and the search over the stored sales, the table of
// those that match with their actions, or the loading, error or empty state in its place. It
// follows the history's state and loads the sales once it is first shown.
class SalesHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SalesHistoryScreen(SalesHistoryContext context, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    SalesHistoryTableModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void fitStatusColumn();
    void runAction(int row, int position);
    void loadSales();

    SalesHistoryContext m_context;
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_periodChips;
    QLabel *m_count = nullptr;
    QLabel *m_error = nullptr;
    QStackedWidget *m_body = nullptr;
    SalesHistoryTableModel *m_model = nullptr;
    SaleRowDelegate *m_delegate = nullptr;
    QTableView *m_table = nullptr;
};

} // namespace pellacorda
