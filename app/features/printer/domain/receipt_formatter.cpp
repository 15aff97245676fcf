/*
 * Composes a sale's receipt as plain text in fixed columns. The formatter walks the sale in print
 * order, from header, identification and customer to items, totals and payments, and feeds a
 * builder that pads or wraps each entry to the width. The builder keeps the entries in order, and
 * its final step splits embedded line breaks and wraps whatever is still too wide. Quantities are
 * handled as whole thousandths and instalments as whole cents, so that sums and splits stay exact.
 */
#include "features/printer/domain/receipt_formatter.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/formatters/money_formatter.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/money.h"
#include "core/utils/unicode_text.h"
#include "features/printer/domain/issuer_receipt_header.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

// A quantity as the receipt writes it: whole numbers plain (3), else up to three decimals
// after a comma (1,5 or 0,125).
QString quantityText(qint64 thousandths)
{
    // Whole numbers must leave here: the trimming below would cut "10.000" down to "10." and print
    // a dangling comma.
    if (thousandths % 1000 == 0)
        return QString::number(thousandths / 1000);
    QString text = QString::number(double(thousandths) / 1000, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

qint64 thousandthsOf(double quantity)
{
    // Rounding absorbs binary fractions: 1.005 times 1000 falls just under 1005, and truncation
    // would give 1004.
    return std::llround(quantity * 1000);
}

QString optionalTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// The receipt under construction: elements that may hold several lines, split in the end.
class ReceiptText
{
public:
    explicit ReceiptText(int width) : m_width(width) {}

    // The width is not checked here; text() wraps an element that turns out too long.
    void line(const QString &text) { m_elements.append(text); }
    void rule() { line(QString(m_width, QLatin1Char('-'))); }
    void center(const QString &text)
    {
        // Text wider than the receipt gets no indent and is left for text() to wrap.
        const qsizetype room = std::clamp<qsizetype>(m_width - text.size(), 0, m_width);
        line(QString(room / 2, QLatin1Char(' ')) + text);
    }
    void wrap(const QString &text) { m_elements.append(wrapReceiptText(text, m_width)); }
    // `left` at the left and `right` ending at the last column; `right` on a line of its own when
    // both do not fit.
    void pair(const QString &left, const QString &right)
    {
        // One column is reserved as a gap. At width 32 a 7-character value leaves room for 24 on
        // the left; a 25th character sends the value to its own line.
        const qsizetype room = m_width - right.size() - 1;
        if (room > 0 && left.size() <= room) {
            line(left + QString(m_width - left.size() - right.size(), QLatin1Char(' ')) + right);
            return;
        }
        line(left);
        line(right.rightJustified(m_width, QLatin1Char(' ')));
    }
    void itemRows(const QString &description,
                  const QString &quantity,
                  const QString &unit,
                  const QString &total)
    {
        // The minimum widths keep ordinary rows aligned with the heading, which goes through this
        // same method. A longer figure widens its column for that row alone, at the expense of the
        // description.
        const qsizetype quantityColumn = std::max<qsizetype>(3, quantity.size());
        const qsizetype unitColumn = std::max<qsizetype>(7, unit.size());
        const qsizetype totalColumn = std::max<qsizetype>(8, total.size());
        // The 3 stands for the spaces before the numeric columns. With minimum columns the
        // description gets 40 - 3 - 7 - 8 - 3 = 19 characters, or 11 at width 32.
        const qsizetype descriptionColumn = m_width - quantityColumn - unitColumn - totalColumn - 3;
        // Under four columns a description would be shredded, so the parts are stacked as wrapped
        // lines instead.
        if (descriptionColumn < 4) {
            wrap(description);
            wrap(quantity + QStringLiteral(" x ") + unit);
            wrap(total);
            return;
        }
        QStringList pieces = wrapReceiptText(description, int(descriptionColumn));
        // An empty description still needs one row to carry the figures.
        if (pieces.isEmpty())
            pieces.append(QString());
        const auto numbers = [&](const QString &q, const QString &u, const QString &t) {
            return QLatin1Char(' ') + q.rightJustified(quantityColumn, QLatin1Char(' ')) +
                   QLatin1Char(' ') + u.rightJustified(unitColumn, QLatin1Char(' ')) +
                   QLatin1Char(' ') + t.rightJustified(totalColumn, QLatin1Char(' '));
        };
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString padded = pieces.at(i).leftJustified(descriptionColumn, QLatin1Char(' '));
            // The figures stand beside the first piece only; later pieces get blank columns of the
            // same width.
            line(i == 0 ? padded + numbers(quantity, unit, total) : padded + numbers({}, {}, {}));
        }
    }
    // A credit payment split in whole cents: the first instalments take the cents that do not
    // divide evenly off the last ones.
    void instalments(qint64 count, double value)
    {
        // For 100.00 in 3, 10000 cents give a base of 3333 and a rest of 1, printed as 2x 33,33
        // and then 1x 33,34, which add up to the full value. The count must not be zero, as it is
        // the divisor.
        const qint64 cents = toCents(value);
        const qint64 base = cents / count;
        const qint64 rest = cents % count;
        const auto instalmentLine = [](qint64 times, qint64 amountCents) {
            return QString::number(times) + QStringLiteral("x DE R$ ") +
                   toBrazilianMoney(double(amountCents) / 100);
        };
        if (rest > 0) {
            line(instalmentLine(count - rest, base));
            line(instalmentLine(rest, base + 1));
        } else {
            line(instalmentLine(count, base));
        }
    }

    QString text() const
    {
        QStringList lines;
        for (const QString &element : m_elements) {
            // Stored texts may bring their own line breaks, so the width is measured on each
            // single line, in code points, not on the whole element.
            for (const QString &single : element.split(QLatin1Char('\n'))) {
                if (codePointCount(single) > m_width)
                    lines.append(wrapReceiptText(single, m_width));
                else
                    lines.append(single);
            }
        }
        // The last line is terminated too, so the text ends with a line feed.
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

private:
    int m_width;
    QStringList m_elements;
};

} // namespace

ReceiptFormatter::ReceiptFormatter(int width, bool tableItems)
    : m_width(width), m_tableItems(tableItems)
{
    if (width != 32 && width != 40 && width != 100)
        throw ArgumentError(QStringLiteral("Largura inválida."));
}

QString ReceiptFormatter::format(const Sale &sale,
                                 const std::optional<qint64> &receiptNumber,
                                 const std::optional<Issuer> &issuer) const
{
    ReceiptText receipt(m_width);
    for (const QString &line : IssuerReceiptHeader(issuer).centeredLines(m_width))
        receipt.line(line);
    receipt.line(QString());
    receipt.center(QStringLiteral("CUPOM DE VENDA"));
    receipt.center(QStringLiteral("NAO FISCAL"));
    receipt.rule();

    // The number is padded to six digits, 42 becoming 000042, and longer numbers print in full.
    // Without one the sale's id identifies the receipt, wrapped because it may exceed the width.
    if (receiptNumber)
        receipt.pair(QStringLiteral("VENDA"),
                     QString::number(*receiptNumber).rightJustified(6, QLatin1Char('0')));
    else
        receipt.wrap(QStringLiteral("VENDA: ") + sale.id());
    receipt.line(QStringLiteral("DATA: ") +
                 toLocalDateTime(sale.createdAt()).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    receipt.wrap(QStringLiteral("OPERADOR: ") + sale.operatorName());

    if (sale.saleStatus() == SaleState::cancelled) {
        receipt.center(QStringLiteral("VENDA CANCELADA"));
        // The authorizer's line depends on the stored id; the name is preferred, and the id itself
        // is printed when no name was kept.
        if (sale.canceledBy()) {
            receipt.wrap(QStringLiteral("CANCELAMENTO AUTORIZADO POR: ") +
                         sale.canceledByName().value_or(*sale.canceledBy()));
        }
        const QString reason = optionalTrimmed(sale.cancelReason());
        if (!reason.isEmpty())
            receipt.wrap(QStringLiteral("MOTIVO DO CANCELAMENTO: ") + reason);
    }

    receipt.rule();
    receipt.line(QStringLiteral("DADOS DO CLIENTE"));
    receipt.wrap(QStringLiteral("Cliente: ") + sale.customerDisplayName());
    const QString document = optionalTrimmed(sale.customerDocument());
    if (!document.isEmpty())
        receipt.wrap(QStringLiteral("CPF/CNPJ: ") + BrazilianDocument::format(document));
    const QString phone = optionalTrimmed(sale.customerPhone());
    if (!phone.isEmpty())
        receipt.wrap(QStringLiteral("Telefone: ") + phone);

    receipt.rule();
    if (m_tableItems)
        receipt.itemRows(QStringLiteral("DESCRICAO"), QStringLiteral("QTD"),
                         QStringLiteral("UNIT."), QStringLiteral("TOTAL"));
    else
        receipt.pair(QStringLiteral("QTD / PRODUTO"), QStringLiteral("VALOR"));
    receipt.rule();
    qint64 itemThousandths = 0;
    for (const SaleItem &item : sale.items()) {
        const QString quantity = quantityText(thousandthsOf(item.quantity()));
        // Adds up quantities, not rows, in whole thousandths: items of 2 and 1.5 give 3500, shown
        // as 3,5.
        itemThousandths += thousandthsOf(item.quantity());
        if (m_tableItems) {
            receipt.itemRows(item.productName(), quantity, toBrazilianMoney(item.unitPrice()),
                             toBrazilianMoney(item.totalPrice()));
            // A blank line keeps wrapped descriptions of neighbouring items apart.
            receipt.line(QString());
        } else {
            receipt.wrap(item.productName());
            receipt.pair(quantity + QStringLiteral(" x ") + toBrazilianMoney(item.unitPrice()),
                         toBrazilianMoney(item.totalPrice()));
        }
    }

    receipt.rule();
    receipt.pair(QStringLiteral("TOTAL DE ITENS"), quantityText(itemThousandths));
    // The amounts from here to the net total come from the sale as they are; nothing is recomputed
    // from the items above.
    receipt.pair(QStringLiteral("SUBTOTAL"), toBrazilianMoney(sale.totalAmount()));
    if (sale.discountValue() > 0)
        receipt.pair(QStringLiteral("DESCONTO"), toBrazilianMoney(sale.discountValue()));
    if (sale.surchargeValue() > 0)
        receipt.pair(QStringLiteral("ACRESCIMO"), toBrazilianMoney(sale.surchargeValue()));
    receipt.pair(QStringLiteral("TOTAL R$"), toBrazilianMoney(sale.netTotal()));
    // An authorizer is named only when a discount was actually printed, again with the id standing
    // in for a missing name.
    if (sale.discountValue() > 0 && sale.discountAuthorizedBy()) {
        receipt.wrap(QStringLiteral("DESCONTO AUTORIZADO POR: ") +
                     sale.discountAuthorizedByName().value_or(*sale.discountAuthorizedBy()));
    }
    receipt.rule();

    const QString notes = optionalTrimmed(sale.productionNotes());
    // The notes bring their own closing rule, so blank notes do not leave two rules in a row.
    if (!notes.isEmpty()) {
        receipt.wrap(QStringLiteral("OBSERVACAO: ") + notes);
        receipt.rule();
    }

    receipt.line(QStringLiteral("PAGAMENTOS"));
    for (const SalePayment &payment : sale.payments()) {
        // An app payment shows the generic label, not the app's name.
        receipt.pair(paymentMethodLabel(payment.method()).toUpper(),
                     toBrazilianMoney(payment.value()));
        // Requiring more than one instalment also keeps the divisor in instalments() above zero.
        if (payment.method() == PaymentMethod::creditCard && payment.installments() > 1)
            receipt.instalments(payment.installments(), payment.value());
    }
    if (sale.changeAmount() > 0)
        receipt.pair(QStringLiteral("TROCO"), toBrazilianMoney(sale.changeAmount()));

    receipt.rule();
    receipt.center(QStringLiteral("Obrigado pela preferencia!"));
    receipt.center(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"));
    // These empty lines leave blank space below the footer.
    for (int i = 0; i < 3; ++i)
        receipt.line(QString());
    return receipt.text();
}

} // namespace pellacorda
