#pragma once

#include "features/dashboard/domain/dashboard_data.h"
#include "features/dashboard/ui/dashboard_card_shell.h"
#include "features/dashboard/ui/inspectable_canvas.h"

#include <optional>

class QStackedWidget;

namespace pellacorda {

class DashboardEmptyState;

// The drawing area of the daily chart: the month's net sales per day as a smooth line over a
// shaded area, inspected by pointer or press.
class DailySalesCanvas : public InspectableCanvas
{
    Q_OBJECT
public:
    explicit DailySalesCanvas(QWidget *parent = nullptr);

    void setPoints(const QList<DailySalesPoint> &points,
                   const QString &currencyCode,
                   const QString &localeCode);
    // The inspected point; an index beyond the points is none.
    std::optional<int> hoveredIndex() const;
    // The nearest point; beyond the plot's ends the first or the last.
    void inspect(QPointF position) override;
    void clearInspection() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DailySalesPoint> m_points;
    QString m_currencyCode;
    QString m_localeCode;
    std::optional<int> m_hoveredIndex;
};

// The card "Vendas por Dia".
class DailySalesLineChart : public DashboardCardShell
{
    Q_OBJECT
public:
    explicit DailySalesLineChart(QWidget *parent = nullptr);

    void setData(const QList<DailySalesPoint> &points,
                 int month,
                 int year,
                 const QString &currencyCode,
                 const QString &localeCode);
    DailySalesCanvas *canvas() const { return m_canvas; }

private:
    QStackedWidget *m_stack;
    DailySalesCanvas *m_canvas;
    DashboardEmptyState *m_empty = nullptr;
};

} // namespace pellacorda
