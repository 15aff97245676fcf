#pragma once

#include "features/issuer/domain/issuer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// One row of the company header: `right` follows `left` on the same line when there is room.
struct IssuerHeaderRow
{
    QString left;
    std::optional<QString> right;
    bool title = false; // the company name

    friend bool operator==(const IssuerHeaderRow &, const IssuerHeaderRow &) = default;
};

// The company header every receipt opens with: the name, the document and state registry, the
// address and the phone of the active issuer, or "PELLACORDA PDV" without one. No row holds a
// control character, so a stored field can neither add a line nor reach a printer as a command.
class IssuerReceiptHeader
{
public:
    explicit IssuerReceiptHeader(const std::optional<Issuer> &issuer);

    const QList<IssuerHeaderRow> &rows() const { return m_rows; }

    // One row per printed line at `width` columns (`right` folded into `left`), each keeping its
    // source row's title flag.
    QList<IssuerHeaderRow> lines(int width) const;
    // The same lines centred with leading spaces; always as many as `lines`.
    QStringList centeredLines(int width) const;

    // Columns of every receipt on a paper width: 32, 40 or 100 (A4); any other width raises
    // ArgumentError "Largura inválida.".
    static int columnsForPaper(int paperWidthMm);

private:
    QList<IssuerHeaderRow> m_rows;
};

} // namespace pellacorda
