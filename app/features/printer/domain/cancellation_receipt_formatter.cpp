/*
 * Lays out the receipt that proves a sale was cancelled, as fixed-width text.
 * formatCancellationReceipt() checks the sale's state, then feeds a line collector section by
 * section, so the order of its calls is the order on paper. Details that may be absent pass
 * through small helpers that put a fixed mark in their place, and the collector joins the lines at
 * the end.
 */
#include "features/printer/domain/cancellation_receipt_formatter.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/unicode_text.h"
#include "features/printer/domain/issuer_receipt_header.h"

#include <QStringList>

namespace pellacorda {
namespace {

constexpr int columns = 40;
const QString notRecorded = QStringLiteral("Não informado (registro anterior)");

QString timeText(TimePoint time)
{
    return toLocalDateTime(time).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString timeOrNotRecorded(const std::optional<TimePoint> &time)
{
    return time ? timeText(*time) : notRecorded;
}

// Who acted: the name, else the id, else the mark of an earlier version's record.
QString identity(const std::optional<QString> &name, const std::optional<QString> &id)
{
    // The name comes before the id. Each is cleaned by receiptField() before the test, so a name
    // that cleans down to nothing falls through to the id.
    for (const std::optional<QString> &text : {name, id}) {
        const QString shown = receiptField(text.value_or(QString()));
        if (!shown.isEmpty())
            return shown;
    }
    return notRecorded;
}

// Collects the receipt's lines. line() appends its text as it is, so callers must keep it within
// the columns; wrap(), center() and pair() break up long text themselves.
class CancellationReceipt
{
public:
    void line(const QString &text) { m_lines.append(text); }
    void rule() { line(QString(columns, QLatin1Char('-'))); }
    void wrap(const QString &text) { m_lines.append(wrapReceiptText(text, columns)); }
    void center(const QString &text)
    {
        // Each wrapped piece is centred on its own, measured in code points. "NAO FISCAL" has 10,
        // so it gets (40 - 10) / 2 = 15 spaces; an odd remainder goes to the right.
        for (const QString &piece : wrapReceiptText(text, columns))
            line(QString((columns - codePointCount(piece)) / 2, QLatin1Char(' ')) + piece);
    }
    void pair(const QString &left, const QString &right)
    {
        // One column is kept for a space between the two sides. "VENDA" and "#000042" take 5 + 7 =
        // 12, so 28 spaces push the number to the last column. From 40 characters together, the
        // right side moves to right-aligned lines of its own.
        if (left.size() + right.size() <= columns - 1) {
            line(left + QString(columns - left.size() - right.size(), QLatin1Char(' ')) + right);
            return;
        }
        wrap(left);
        for (const QString &piece : wrapReceiptText(right, columns))
            line(piece.rightJustified(columns, QLatin1Char(' ')));
    }

    QString text() const { return m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

private:
    QStringList m_lines;
};

} // namespace

QString formatCancellationReceipt(const Sale &sale,
                                  const std::optional<Issuer> &issuer,
                                  const std::optional<qint64> &receiptNumber)
{
    // Checked before any line is built, so no partial receipt can come out for a sale that still
    // stands.
    if (sale.saleStatus() != SaleState::cancelled)
        throw StateError(QStringLiteral("O comprovante exige uma venda já cancelada."));

    CancellationReceipt receipt;
    for (const QString &line : IssuerReceiptHeader(issuer).centeredLines(columns))
        receipt.line(line);
    receipt.center(QStringLiteral("COMPROVANTE DE CANCELAMENTO"));
    receipt.center(QStringLiteral("NAO FISCAL"));
    receipt.rule();

    // The number is padded to six digits, 42 giving #000042, and a longer one is printed whole.
    // Without a number the sale's id identifies it, wrapped because it may be long.
    if (receiptNumber)
        receipt.pair(QStringLiteral("VENDA"),
                     QLatin1Char('#') + QString::number(*receiptNumber).rightJustified(6, u'0'));
    else
        receipt.wrap(QStringLiteral("VENDA (ID): ") + sale.id());
    receipt.wrap(QStringLiteral("DATA DA VENDA: ") + timeText(sale.createdAt()));
    receipt.wrap(QStringLiteral("CANCELADO EM: ") + timeOrNotRecorded(sale.cancelDate()));
    receipt.wrap(QStringLiteral("OPERADOR DA VENDA: ") + sale.operatorName());
    receipt.rule();

    // Two different people may appear here: the operator who ran the cancellation and the one who
    // authorised it.
    receipt.wrap(QStringLiteral("EXECUTADO POR: ") +
                 identity(sale.cancellationOperatorName(), sale.cancellationOperatorId()));
    receipt.wrap(QStringLiteral("AUTORIZADO POR: ") +
                 identity(sale.canceledByName(), sale.canceledBy()));
    receipt.wrap(QStringLiteral("AUTORIZACAO EM: ") +
                 timeOrNotRecorded(sale.cancellationAuthorizedAt()));
    receipt.rule();

    receipt.wrap(QStringLiteral("CLIENTE: ") + sale.customerDisplayName());
    const QString document = receiptField(sale.customerDocument().value_or(QString()));
    // A missing document drops its line, while a missing reason below still prints its label with
    // the mark.
    if (!document.isEmpty())
        receipt.wrap(QStringLiteral("CPF/CNPJ: ") + document);
    const QString reason = receiptField(sale.cancelReason().value_or(QString()));
    receipt.wrap(QStringLiteral("MOTIVO: ") + (reason.isEmpty() ? notRecorded : reason));
    receipt.rule();

    receipt.pair(QStringLiteral("VALOR CANCELADO"),
                 QStringLiteral("R$ ") + toBrazilianMoney(sale.netTotal()));
    receipt.rule();

    receipt.center(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"));
    // The blank line leaves room to sign above the underscores.
    receipt.line(QString());
    receipt.line(QString(columns, QLatin1Char('_')));
    receipt.center(QStringLiteral("Assinatura do Responsável"));
    return receipt.text();
}

} // namespace pellacorda
