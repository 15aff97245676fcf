/*
 * Turns a cash session into the texts printed when the drawer opens, when money is added or
 * withdrawn, and when it closes. The opening and movement receipts build a list of lines directly
 * at one fixed width. The closing receipt goes through a layout object that holds the chosen width
 * and the lines so far; the sales, cash count and movement sections append to it in print order.
 * Absent figures are printed as fixed marks, so that they are not mistaken for zero.
 */
#include "features/printer/domain/cash_receipt_formatter.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/money.h"
#include "features/printer/domain/issuer_receipt_header.h"

#include <QStringList>

#include <algorithm>

namespace pellacorda {
namespace {

// Marks a closing time or cash count the session does not hold; notAvailable marks figures that
// need the absent sales summary.
const QString notInformed = QStringLiteral("NAO INFORMADO");
const QString notAvailable = QStringLiteral("NAO DISPONIVEL");

QString timeText(TimePoint time)
{
    return toLocalDateTime(time).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// "R$ " and the plain amount.
QString money(double amount)
{
    return QStringLiteral("R$ ") + toPlainBrazilianMoney(amount);
}

// Negative counts become zero, so a title wider than the receipt starts at the first column
// instead of asking for a negative length.
QString spaces(qsizetype count)
{
    return QString(std::max<qsizetype>(count, 0), QLatin1Char(' '));
}

// Does not wrap, so it suits short fixed titles. At 40 columns "SANGRIA DE CAIXA", 16 characters,
// gets 12 spaces before it.
QString centeredTitle(const QString &title, int width)
{
    return spaces((width - title.size()) / 2) + title;
}

// The movement receipt's wrap: at most 40 characters a line, cut at the last space up to the
// 41st character, else hard at 40.
QStringList wrapMovementText(const QString &text)
{
    // Line breaks and runs of spaces collapse to single spaces first, so the text is refilled from
    // scratch. Text that ends up empty yields no line at all.
    QString rest = receiptField(text).simplified();
    QStringList lines;
    while (rest.size() > cashDocumentColumns) {
        qsizetype cut = cashDocumentColumns;
        // Starts at index 40, the 41st character, so a word ending exactly at column 40 stays
        // whole. The loop condition guarantees that index exists. Index 0 is left out because a
        // cut of 0 would take nothing and the outer loop would not end.
        for (qsizetype i = cashDocumentColumns; i > 0; --i) {
            if (rest.at(i) == QLatin1Char(' ')) {
                cut = i;
                break;
            }
        }
        lines.append(rest.left(cut));
        // Trimming drops the space at the cut, so the next line does not start with it.
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        lines.append(rest);
    return lines;
}

// The closing receipt's lines at a column width, lengths in UTF-16 units.
class ClosingReceiptLayout
{
public:
    // The width must be positive; formatClosingReceipt() checks it before building the layout.
    explicit ClosingReceiptLayout(int width) : m_width(width) {}

    // Words filled greedily; a word longer than the width is cut into pieces of the width.
    QStringList wrap(const QString &text) const
    {
        QStringList lines;
        QString line;
        const QStringList words =
            receiptField(text).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            // The extra 1 is the space between words. At width 32, a line of 20 takes a word of
            // 11, making exactly 32, but a word of 12 starts a new line.
            if (!line.isEmpty() && m_width >= line.size() + word.size() + 1) {
                line += QLatin1Char(' ') + word;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
            // Copies the word character by character, closing the line each time it is full. At
            // width 32 a word of 70 gives pieces of 32, 32 and 6, and the last stays open so that
            // the next word can join it.
            for (const QChar c : word) {
                if (line.size() + 1 > m_width) {
                    lines.append(line);
                    line.clear();
                }
                line += c;
            }
        }
        if (!line.isEmpty())
            lines.append(line);
        return lines;
    }

    void text(const QString &text) { m_lines.append(wrap(text)); }
    void rule() { m_lines.append(QString(m_width, QLatin1Char('-'))); }
    void center(const QString &text)
    {
        // Wraps first and centres each resulting line separately, so a long text stays centred on
        // every line.
        for (const QString &line : wrap(text))
            m_lines.append(spaces((m_width - line.size()) / 2) + line);
    }
    // The label at the left and the value ending at the last column; the value right-aligned on
    // lines of its own when both do not fit.
    void row(const QString &label, const QString &value)
    {
        // Keeps at least one space between label and value. At width 32 the 20 characters of
        // "TOTAL LIQUIDO VENDAS" leave room for a value of up to 11; a longer one goes below,
        // right-aligned.
        if (m_width >= label.size() + value.size() + 1) {
            m_lines.append(label + spaces(m_width - label.size() - value.size()) + value);
            return;
        }
        text(label);
        for (const QString &line : wrap(value))
            m_lines.append(line.rightJustified(m_width, QLatin1Char(' ')));
    }
    void header(const std::optional<Issuer> &issuer)
    {
        m_lines.append(IssuerReceiptHeader(issuer).centeredLines(m_width));
    }

    // Puts line breaks between lines only, so the text has none after the last.
    QString joined() const { return m_lines.join(QLatin1Char('\n')); }

private:
    int m_width;
    QStringList m_lines;
};

// Takes the first entry with that key. A key with no entry gives 0, which lets the main payment
// forms print even when unused.
double amountUnder(const ReportSummary &summary, const QString &key)
{
    for (const auto &[entryKey, amount] : summary.amountByPaymentKey) {
        if (entryKey == key)
            return amount;
    }
    return 0;
}

// Without a summary the fixed rows still print, each with the unavailable mark, so the receipt
// keeps its shape. The rows that depend on which payment keys occur are then left out.
void salesSummaryRows(ClosingReceiptLayout &layout, const std::optional<ReportSummary> &summary)
{
    layout.text(QStringLiteral("RESUMO DE VENDAS"));
    if (!summary)
        layout.text(QStringLiteral("Resumo de vendas indisponivel"));
    // Calls the figure function only when there is a summary, so the functions passed in can read
    // it without checking.
    const auto shown = [&summary](auto figure) {
        return summary ? figure(*summary) : notAvailable;
    };
    layout.row(QStringLiteral("VENDAS VALIDAS"),
               shown([](const ReportSummary &s) { return QString::number(s.salesCount); }));
    layout.row(QStringLiteral("TOTAL LIQUIDO VENDAS"),
               shown([](const ReportSummary &s) { return money(s.netTotal); }));
    layout.row(QStringLiteral("DESCONTOS"),
               shown([](const ReportSummary &s) { return money(s.discountTotal); }));
    // No sales would mean dividing by zero, so the average is then 0. With 4 sales totalling 150
    // it is 37.50.
    layout.row(QStringLiteral("TICKET MEDIO"), shown([](const ReportSummary &s) {
                   return money(s.salesCount == 0 ? 0 : s.netTotal / s.salesCount);
               }));
    const std::pair<const char *, const char *> mainKeys[] = {{"DINHEIRO", "cash"},
                                                              {"PIX", "pix"},
                                                              {"CARTAO DE CREDITO", "creditCard"},
                                                              {"CARTAO DE DEBITO", "debitCard"}};
    // These four rows print in this fixed order, whatever the order of the summary's entries.
    for (const auto &[label, key] : mainKeys) {
        layout.row(QString::fromLatin1(label), shown([key = key](const ReportSummary &s) {
                       return money(amountUnder(s, QString::fromLatin1(key)));
                   }));
    }
    if (!summary)
        return;
    const QString appPrefix = QStringLiteral("app:");
    // Follows the summary's own order and prints a row only for keys that occur. The part after
    // the prefix becomes the label, so "app:Loja" reads "APP - Loja". A new payment key needs a
    // branch here or an entry in mainKeys to get a row.
    for (const auto &[key, amount] : summary->amountByPaymentKey) {
        if (key == QLatin1String("foodVoucher"))
            layout.row(QStringLiteral("ALIMENTACAO"), money(amount));
        else if (key == QLatin1String("voucher"))
            layout.row(QStringLiteral("VOUCHER"), money(amount));
        else if (key.startsWith(appPrefix))
            layout.row(QStringLiteral("APP - ") + key.mid(appPrefix.size()), money(amount));
    }
    // Looked up after the loop so that OUTROS closes the section wherever its entry stands.
    const auto other =
        std::find_if(summary->amountByPaymentKey.cbegin(), summary->amountByPaymentKey.cend(),
                     [](const auto &entry) { return entry.first == QLatin1String("other"); });
    if (other != summary->amountByPaymentKey.cend())
        layout.row(QStringLiteral("OUTROS"), money(other->second));
}

void cashCountRows(ClosingReceiptLayout &layout, const CashSession &session)
{
    layout.rule();
    layout.text(QStringLiteral("CONFERENCIA DO CAIXA"));
    // Read once, so the expected amount printed and the one used for the difference are the same.
    const double expected = session.expectedCashInDrawer();
    layout.row(QStringLiteral("SUPRIMENTOS"), money(session.totalSupplies()));
    layout.row(QStringLiteral("SANGRIAS"), money(session.totalBleeds()));
    layout.row(QStringLiteral("FUNDO INICIAL"), money(session.initialAmount()));
    layout.row(QStringLiteral("ESPERADO EM GAVETA"), money(expected));
    const std::optional<double> &declared = session.declaredCash();
    // A count of zero is a real count and gets a difference; only a missing one prints the mark in
    // both rows. With 95.00 counted and 100.00 expected, the difference is (9500 - 10000) / 100 =
    // -5.00, so a shortage is negative.
    layout.row(QStringLiteral("DINHEIRO CONTADO"), declared ? money(*declared) : notInformed);
    // In whole cents, so a count that matches shows no stray cent.
    layout.row(QStringLiteral("DIFERENCA / QUEBRA"),
               declared ? money(double(toCents(*declared) - toCents(expected)) / 100)
                        : notInformed);
    layout.text(QStringLiteral("Diferenca = contado - esperado"));
}

// Prints one kind of movement in the order the session holds them. The title always appears,
// followed by emptyText when there is nothing of that kind.
void movementSection(ClosingReceiptLayout &layout,
                     const CashSession &session,
                     CashMovementType type,
                     const QString &title,
                     const QString &emptyText)
{
    QList<CashMovement> movements;
    for (const CashMovement &movement : session.movements()) {
        if (movement.type() == type)
            movements.append(movement);
    }
    layout.rule();
    layout.text(title);
    // Counts sales rather than movements, since several movements may refer to one sale. Two
    // movements for sale A and one without a reference count as 2, the last standing under its own
    // id. Each movement still gets its own entry below.
    if (type == CashMovementType::saleCancellation) {
        QStringList sales;
        for (const CashMovement &movement : movements) {
            const QString sale = movement.referenceId().value_or(movement.id());
            if (!sales.contains(sale))
                sales.append(sale);
        }
        // Placed before the empty check, so a session without cancellations shows 0 and then the
        // empty text.
        layout.row(QStringLiteral("QUANTIDADE DE VENDAS"), QString::number(sales.size()));
    }
    if (movements.isEmpty()) {
        layout.text(emptyText);
        return;
    }
    for (const CashMovement &movement : movements) {
        // A movement without a description is described by the label of its type.
        const QString description = movement.description().value_or(cashMovementTypeLabel(type));
        layout.text(type == CashMovementType::supply
                        ? QStringLiteral("JUSTIFICATIVA: ") + description
                        : description);
        if (movement.referenceId())
            layout.text(QStringLiteral("REFERENCIA: ") + *movement.referenceId());
        // The date takes 16 characters, so at width 32 an amount of up to 15 stays on the same
        // line.
        layout.row(timeText(movement.createdAt()), money(movement.amount()));
    }
}

} // namespace

// Only the operator's name is wrapped, being the one text here of open length besides the issuer
// header. The empty last entry makes the joined text end with a line break.
QString formatOpeningReceipt(const CashSession &session, const std::optional<Issuer> &issuer)
{
    QStringList lines = IssuerReceiptHeader(issuer).centeredLines(cashDocumentColumns);
    lines << centeredTitle(QStringLiteral("ABERTURA DE CAIXA"), cashDocumentColumns)
          << QString(cashDocumentColumns, QLatin1Char('-')) << QString();
    lines << QStringLiteral("DATA: ") + timeText(session.openedAt());
    lines << wrapReceiptText(QStringLiteral("OPERADOR: ") + session.operatorName(),
                             cashDocumentColumns);
    lines << QStringLiteral("DINHEIRO: ") + toPlainBrazilianMoney(session.initialAmount())
          << QString();
    lines << QString(cashDocumentColumns, QLatin1Char('-'))
          << centeredTitle(QStringLiteral("ASSINATURA"), cashDocumentColumns) << QString();
    return lines.join(QLatin1Char('\n'));
}

QString formatMovementReceipt(const CashSession &session,
                              const CashMovement &movement,
                              const std::optional<Issuer> &issuer)
{
    const bool supply = movement.type() == CashMovementType::supply;
    // Sale cancellations and any other type are refused before a line is built, since the titles
    // and labels below know just these two.
    if (!supply && movement.type() != CashMovementType::bleed)
        throw ArgumentError(QStringLiteral("Tipo de movimentação não suportado."));

    QStringList lines = IssuerReceiptHeader(issuer).centeredLines(cashDocumentColumns);
    lines << centeredTitle(supply ? QStringLiteral("SUPRIMENTO DE CAIXA")
                                  : QStringLiteral("SANGRIA DE CAIXA"),
                           cashDocumentColumns)
          << QString(cashDocumentColumns, QLatin1Char('-')) << QString();
    lines << QStringLiteral("DATA: ") + timeText(movement.createdAt());
    lines << wrapMovementText(QStringLiteral("OPERADOR: ") + session.operatorName());
    lines << (supply ? QStringLiteral("VALOR DO SUPRIMENTO") : QStringLiteral("VALOR DA SANGRIA")) +
                 QStringLiteral(": ") + toPlainBrazilianMoney(movement.amount())
          << QString();
    const QString reason = movement.reason().value_or(QString());
    // With a category, the reason is an optional extra: it is left out when blank or when it
    // merely repeats the category's name. Without one, the JUSTIFICATIVA label is printed even if
    // the reason is empty, so the receipt shows that none was given.
    if (const std::optional<QString> &category = movement.categoryName()) {
        lines << wrapMovementText(QStringLiteral("CATEGORIA: ") + *category);
        const QString trimmedReason = reason.trimmed();
        if (!trimmedReason.isEmpty() && trimmedReason != *category)
            lines << wrapMovementText(QStringLiteral("JUSTIFICATIVA: ") + trimmedReason);
    } else {
        lines << wrapMovementText(QStringLiteral("JUSTIFICATIVA: ") + reason);
    }
    // Three blank lines leave space for the signature above the underscores.
    lines << QString() << QString() << QString() << QString(cashDocumentColumns, QLatin1Char('_'))
          << centeredTitle(QStringLiteral("ASSINATURA"), cashDocumentColumns);
    return lines.join(QLatin1Char('\n'));
}

QString formatClosingReceipt(const CashSession &session,
                             const std::optional<Issuer> &issuer,
                             const std::optional<ReportSummary> &summary,
                             int width)
{
    // Any width other than these three raises ArgumentError before the layout exists, so the
    // sections can rely on a positive width.
    if (width != 32 && width != 40 && width != 100)
        throw ArgumentError(QStringLiteral("Use 32 ou 40 colunas. (width: %1)").arg(width));

    ClosingReceiptLayout layout(width);
    layout.header(issuer);
    layout.center(QStringLiteral("FECHAMENTO DE CAIXA"));
    layout.center(QStringLiteral("NAO FISCAL"));
    layout.rule();

    layout.text(QStringLiteral("ABERTURA: ") + timeText(session.openedAt()));
    // A session that is still open can be printed too: its closing time reads as not informed.
    layout.text(QStringLiteral("FECHADO: ") +
                (session.closedAt() ? timeText(*session.closedAt()) : notInformed));
    layout.text(QStringLiteral("OPERADOR: ") + session.operatorName());
    layout.rule();

    // Each section draws its own opening rule except the sales summary, which relies on the one
    // just above.
    salesSummaryRows(layout, summary);
    cashCountRows(layout, session);
    // Cancelled sales come first, then withdrawals, then supplies; each call filters the session's
    // movements again by its own type.
    movementSection(layout, session, CashMovementType::saleCancellation,
                    QStringLiteral("VENDAS CANCELADAS"), QStringLiteral("Nenhuma venda cancelada"));
    movementSection(layout, session, CashMovementType::bleed, QStringLiteral("SANGRIAS EFETIVAS"),
                    QStringLiteral("Nenhuma sangria efetiva"));
    movementSection(layout, session, CashMovementType::supply, QStringLiteral("SUPRIMENTOS"),
                    QStringLiteral("Nenhum suprimento"));

    layout.rule();
    layout.center(QStringLiteral("ASSINATURA"));
    layout.rule();
    layout.text(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"));
    return layout.joined();
}

} // namespace pellacorda
