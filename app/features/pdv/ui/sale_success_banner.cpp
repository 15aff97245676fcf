/*
 * Words the notice for a finished sale and floats it over the window for a moment. The two steps
 * are independent: the text depends only on the sale and the language, and the banner takes any
 * string. The label belongs to the window and is deleted by a timer, so callers keep nothing.
 */
#include "features/pdv/ui/sale_success_banner.h"

#include "core/formatters/money_formatter.h"
#include "features/pdv/domain/sale.h"

#include <QLabel>
#include <QTimer>

namespace pellacorda {

QString saleSuccessText(const Sale &sale, const std::optional<QString> &language)
{
    if (!language)
        return QStringLiteral("Venda concluída!");
    QString total;
    QString change;
    // The codes must match exactly: "pt-BR", like any code not listed here, gets the English text.
    if (*language == QLatin1String("pt")) {
        total = QStringLiteral("Venda finalizada com sucesso! Total: R$ ");
        change = QStringLiteral(" (Troco: R$ %1)");
    } else if (*language == QLatin1String("es")) {
        total = QStringLiteral("¡Venta completada con éxito! Total: $ ");
        change = QStringLiteral(" (Cambio: $ %1)");
    } else if (*language == QLatin1String("zh")) {
        total = QStringLiteral("销售成功完成！总计：$ ");
        change = QStringLiteral(" (找零：$ %1)");
    } else {
        total = QStringLiteral("Sale successfully completed! Total: $ ");
        change = QStringLiteral(" (Change: $ %1)");
    }
    // Only the words and the currency sign differ by language; the figures go through the same
    // formatter.
    QString text = total + toBrazilianMoney(sale.netTotal());
    if (sale.changeAmount() > 0)
        text += change.arg(toBrazilianMoney(sale.changeAmount()));
    return text;
}

void showSaleSuccessBanner(QWidget *context, const QString &text)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    auto *banner = new QLabel(text, window);
    banner->setObjectName(QStringLiteral("sale_success_banner"));
    banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    banner->setStyleSheet(QStringLiteral("QLabel { background: #28A745; color: white; "
                                         "font-weight: bold; padding: 12px 18px; "
                                         "border-radius: 8px; }"));
    // The position below is worked out from the label's width, so it must have its final size
    // first.
    banner->adjustSize();
    // At the top right of the context, clear of the window's top bar and its chips.
    const QPoint corner = context->mapTo(window, QPoint(context->width(), 0));
    // With the corner at x 1200 and a banner 300 wide, the left edge is 1200 - 300 - 24 = 876.
    // With the corner at 250 it would be -74, and 0 is used instead.
    banner->move(qMax(0, corner.x() - banner->width() - 24), corner.y() + 24);
    banner->raise();
    banner->show();
    // The banner is the timer's context object, so the call is dropped if the window has already
    // destroyed it.
    QTimer::singleShot(saleSuccessBannerMs, banner, &QObject::deleteLater);
}

} // namespace pellacorda
