#pragma once

#include "features/dashboard/domain/dashboard_data.h"

#include <QColor>
#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace pellacorda {

class ElidedLabel;

// One KPI: its period, its net amount, the comparison with the previous period and the sales
// count with the average ticket.
class KpiSummaryCard : public QFrame
{
    Q_OBJECT
public:
    struct Content
    {
        QString title;
        QString subtitle;
        QString comparisonLabel; // "vs ontem"
        KpiMetric metric;
        QString icon;
        QColor accentColor;
        QString currencyCode;
        QString localeCode;
    };

    // `trailing` (a selector, or none) goes at the right of the heading row; the card owns it.
    explicit KpiSummaryCard(QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setContent(const Content &content);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildVariationRow(const Content &content);
    void fitValue();

    QLabel *m_icon;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    QLabel *m_value;
    QWidget *m_badge;
    QLabel *m_badgeIcon;
    QLabel *m_badgeText;
    QLabel *m_comparison;
    QLabel *m_salesCount;
    QLabel *m_ticket;
};

} // namespace pellacorda
