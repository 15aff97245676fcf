/*
 * Lays out the sold-products report as fixed-width text in two passes over the products. The first
 * pass widens the quantity and total columns to the longest formatted value; the second emits rows
 * through ReportText, which collects lines until text() joins them. Whatever the number columns
 * gain is taken from the description, so the widths must be final before ReportText is built. A
 * layout that can't fit throws before any text is returned, so the caller never gets a partial
 * receipt.
 */
#include "features/printer/domain/sold_products_receipt.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/unicode_text.h"
#include "features/printer/domain/issuer_receipt_header.h"

#include <QStringList>

#include <algorithm>

namespace pellacorda {
namespace {

// Printer columns are code points, so a character outside the basic plane takes one.
QString padRight(const QString &text, qsizetype width)
{
    // A text wider than its column gets no padding and isn't cut, so it would push the following
    // columns right. Callers wrap the text or widen the column first.
    return text + QString(std::max<qsizetype>(0, width - codePointCount(text)), QLatin1Char(' '));
}
QString padLeft(const QString &text, qsizetype width)
{
    return QString(std::max<qsizetype>(0, width - codePointCount(text)), QLatin1Char(' ')) + text;
}

struct Columns
{
    int code;
    int quantity;
    int total;
};

// The code column and the least the quantity and total columns take, per paper.
Columns minimumColumns(int paperWidthMm)
{
    switch (paperWidthMm) {
    case 58:
        // The heading "Código" fills the six code columns and "Total(R$)" the nine total columns
        // exactly, so anything smaller would break the heading row.
        return {6, 4, 9};
    case 80:
        return {6, 5, 10};
    case 210:
        return {15, 13, 22};
    default:
        throw ArgumentError(QStringLiteral("Largura inválida."));
    }
}

class ReportText
{
public:
    ReportText(int width, Columns columns) : m_width(width), m_columns(columns)
    {
        // The 3 is the single space between each pair of the four columns. At width 32 with
        // columns 6, 4 and 9, the description gets 32 - 6 - 4 - 9 - 3 = 10. Wide values can make
        // this negative, so it must be checked before row() is used.
        m_descriptionWidth = width - columns.code - columns.quantity - columns.total - 3;
    }

    int descriptionWidth() const { return m_descriptionWidth; }

    void line(const QString &text) { m_lines.append(text); }
    void rule() { line(QString(m_width, QLatin1Char('-'))); }
    void centred(const QString &text)
    {
        // Only the left side is padded and an odd space is left on the right: 11 characters at
        // width 32 leave 21, so 10 spaces go in front.
        const qsizetype room = std::max<qsizetype>(0, m_width - codePointCount(text));
        line(QString(room / 2, QLatin1Char(' ')) + text);
    }
    void wrappedCentred(const QString &text)
    {
        for (const QString &piece : wrapReceiptText(text, m_width))
            centred(piece);
    }
    void wrapped(const QString &text) { m_lines.append(wrapReceiptText(text, m_width)); }

    void row(const QString &code,
             const QString &description,
             const QString &quantity,
             const QString &total)
    {
        const QStringList codes = wrapReceiptText(code, m_columns.code);
        const QStringList descriptions = wrapReceiptText(description, m_descriptionWidth);
        // The row is as tall as the longer of the two wrapped cells. value(i) gives an empty
        // string past the end of the shorter one, which padRight() turns into a blank cell, so the
        // columns stay aligned.
        const qsizetype count = std::max(codes.size(), descriptions.size());
        for (qsizetype i = 0; i < count; ++i) {
            const bool first = i == 0;
            line(padRight(codes.value(i), m_columns.code) + QLatin1Char(' ') +
                 padRight(descriptions.value(i), m_descriptionWidth) + QLatin1Char(' ') +
                 padLeft(first ? quantity : QString(), m_columns.quantity) + QLatin1Char(' ') +
                 padLeft(first ? total : QString(), m_columns.total));
        }
    }

    void pair(const QString &label, const QString &value)
    {
        // At least one space must separate label and value. At width 32, a label of 12 and a value
        // of 11 are joined by 9 spaces, which puts the value at the right edge.
        if (m_width < label.size() + value.size() + 1)
            throw FormatError(QStringLiteral("Total não cabe na térmica; use o PDF."));
        line(label + QString(m_width - label.size() - value.size(), QLatin1Char(' ')) + value);
    }

    // Each line ends with a line feed, and two more feed the paper past the cutter.
    QString text() const { return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n\n"); }

private:
    int m_width;
    Columns m_columns;
    int m_descriptionWidth;
    QStringList m_lines;
};

QString codeOf(const SoldProduct &product)
{
    // A code of nothing but white space counts as missing too, so the code cell is never blank.
    const QString code = product.code.trimmed();
    return code.isEmpty() ? QStringLiteral("-") : code;
}

QString centsText(qint64 cents)
{
    return toBrazilianMoney(double(cents) / 100);
}

} // namespace

QString formatSoldProductsReceipt(const SoldProductsReport &report,
                                  const ReportPeriod &period,
                                  const QDateTime &now,
                                  const std::optional<Issuer> &issuer,
                                  int paperWidthMm)
{
    Columns columns = minimumColumns(paperWidthMm);
    const int width = IssuerReceiptHeader::columnsForPaper(paperWidthMm);
    for (const SoldProduct &product : report.items()) {
        // Quantity and total are never wrapped, so their columns must hold the longest value.
        // Measuring uses the same formatters as the rows below; changing one without the other
        // would misalign the columns.
        columns.quantity =
            std::max(columns.quantity, int(toBrazilianQuantity(product.quantity).size()));
        columns.total = std::max(columns.total, int(centsText(product.cents).size()));
    }
    ReportText text(width, columns);
    const QString totalQuantity = toBrazilianQuantity(report.quantity());
    const QString quantityLabel = QStringLiteral("Total de itens vendidos:");
    // The description needs at least 4 columns, and the quantity total must fit beside its label
    // of 24 characters. pair() later applies its own test, which also asks for a space between
    // them.
    if (text.descriptionWidth() < 4 || totalQuantity.size() + quantityLabel.size() > width)
        throw FormatError(QStringLiteral("Valores não cabem nas colunas térmicas; use o PDF."));

    // These lines come already centred for this width, so they are added as they are.
    for (const QString &line : IssuerReceiptHeader(issuer).centeredLines(width))
        text.line(line);
    text.wrappedCentred(QStringLiteral("RELATÓRIO DE PRODUTOS VENDIDOS"));
    text.wrappedCentred(QStringLiteral("Período: ") + period.daysText());
    text.wrappedCentred(
        QStringLiteral("Valores dos itens antes de descontos/acréscimos gerais da venda."));
    text.rule();
    text.row(QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Qtd"),
             QStringLiteral("Total(R$)"));
    text.rule();
    for (const SoldProduct &product : report.items()) {
        text.row(codeOf(product), product.description, toBrazilianQuantity(product.quantity),
                 centsText(product.cents));
        // A blank line sets each product apart, since a wrapped description can span several
        // lines.
        text.line(QString());
    }
    if (report.items().isEmpty())
        text.wrapped(QStringLiteral("Nenhum produto vendido no período."));
    text.rule();
    text.pair(quantityLabel, totalQuantity);
    // The report's total is passed to the money formatter as it is, unlike product amounts, which
    // are in cents and are divided by 100 in centsText().
    text.pair(QStringLiteral("Valor total:"),
              QStringLiteral("R$ ") + toBrazilianMoney(report.total()));
    text.wrapped(QStringLiteral("Emissão: ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return text.text();
}

} // namespace pellacorda
