#pragma once

#include "features/dashboard/domain/dashboard_data.h"
#include "features/dashboard/ui/dashboard_card_shell.h"
#include "features/dashboard/ui/inspectable_canvas.h"

#include <functional>
#include <optional>

class QBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace pellacorda {

// The ring of the payment card with the chosen slice's (or the total's) figures in its hole.
class DonutCanvas : public InspectableCanvas
{
    Q_OBJECT
public:
    explicit DonutCanvas(QWidget *parent = nullptr);

    void setSlices(const QList<PaymentBreakdownSlice> &slices,
                   double total,
                   const QString &currencyCode,
                   const QString &localeCode);
    void setSide(int side);
    std::optional<int> selectedIndex() const;
    void select(std::optional<int> index);
    // What the hole reads: the label, the amount and, for a chosen slice, its share.
    QStringList centreLines() const;
    // The slice under the pointer; the hole and the outside clear the choice.
    void inspect(QPointF position) override;
    void clearInspection() override { select(std::nullopt); }

    std::function<void()> onSelectionChanged;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PaymentBreakdownSlice> m_slices;
    double m_total = 0;
    QString m_currencyCode;
    QString m_localeCode;
    std::optional<int> m_selected;
};

// The card "Formas de Pagamento": the ring beside (or above) its legend.
class PaymentDonutChart : public DashboardCardShell
{
    Q_OBJECT
public:
    explicit PaymentDonutChart(QWidget *parent = nullptr);

    static QColor colorForKey(const QString &key);

    void setData(const QList<PaymentBreakdownSlice> &slices,
                 double total,
                 const QString &currencyCode,
                 const QString &localeCode);
    DonutCanvas *donut() const { return m_donut; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void rebuildLegend();

    QStackedWidget *m_stack;
    QWidget *m_chart;
    QBoxLayout *m_chartLayout;
    DonutCanvas *m_donut;
    QWidget *m_legend;
    QVBoxLayout *m_legendLayout;
    QList<PaymentBreakdownSlice> m_slices;
    QString m_currencyCode;
    QString m_localeCode;
};

} // namespace pellacorda
