#pragma once

#include "features/dashboard/domain/dashboard_data.h"
#include "features/dashboard/ui/dashboard_card_shell.h"
#include "features/dashboard/ui/inspectable_canvas.h"

#include <optional>

class QLabel;
class QStackedWidget;

namespace pellacorda {

// The drawing area of the peak-hours chart: the month's net sales per local hour as bars, the
// peak hour in gold, inspected by pointer or press.
class PeakHoursCanvas : public InspectableCanvas
{
    Q_OBJECT
public:
    explicit PeakHoursCanvas(QWidget *parent = nullptr);

    // `buckets` are the visible ones.
    void setBuckets(const QList<HourlySalesBucket> &buckets,
                    std::optional<int> peakHour,
                    const QString &currencyCode,
                    const QString &localeCode);
    const QList<HourlySalesBucket> &buckets() const { return m_buckets; }
    std::optional<int> hoveredIndex() const;
    // The bar under the pointer; beside the plot none.
    void inspect(QPointF position) override;
    void clearInspection() override;
    // "Faixa 23h – 00h" for the inspected bar; empty without one.
    QString tooltipTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<HourlySalesBucket> m_buckets;
    std::optional<int> m_peakHour;
    QString m_currencyCode;
    QString m_localeCode;
    std::optional<int> m_hoveredIndex;
};

// The card "Horários de Pico".
class PeakHoursBarChart : public DashboardCardShell
{
    Q_OBJECT
public:
    explicit PeakHoursBarChart(QWidget *parent = nullptr);

    void setData(const QList<HourlySalesBucket> &buckets,
                 std::optional<int> peakHour,
                 const QString &currencyCode,
                 const QString &localeCode);
    PeakHoursCanvas *canvas() const { return m_canvas; }

private:
    QStackedWidget *m_stack;
    PeakHoursCanvas *m_canvas;
    QWidget *m_empty;
    QLabel *m_badge;
};

} // namespace pellacorda
