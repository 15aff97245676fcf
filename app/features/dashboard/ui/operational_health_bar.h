#pragma once

#include "features/dashboard/domain/dashboard_data.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPushButton;

namespace pellacorda {

// A clickable pill: the state's icon in a tinted round badge, a title over a detail, a chevron.
class HealthPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HealthPill(QWidget *parent = nullptr);

    void
    setState(const QString &icon, const QColor &color, const QString &title, const QString &detail);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    QString m_title;
    QString m_detail;
};

// Cash, sync and stock at a glance, with a shortcut to the latest sales. An action left empty
// does nothing.
class OperationalHealthBar : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> onCashTap;
        std::function<void()> onSyncTap;
        std::function<void()> onStockTap;
        std::function<void()> onSalesHistoryTap;
    };

    explicit OperationalHealthBar(Actions actions, QWidget *parent = nullptr);

    void setHealth(const OperationalHealth &health);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    HealthPill *m_cash;
    HealthPill *m_sync;
    HealthPill *m_stock;
    QPushButton *m_salesHistory;
};

} // namespace pellacorda
