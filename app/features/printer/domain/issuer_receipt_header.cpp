/*
 * Builds the company block at the top of a receipt in two stages. The constructor turns the issuer
 * into an ordered list of rows that know nothing of the paper, passing each stored text through
 * receiptField and leaving out address and contact rows that have nothing to show. Later, lines()
 * fits those rows to a column count and centeredLines() indents the result, so one header object
 * can serve several widths.
 */
#include "features/printer/domain/issuer_receipt_header.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/unicode_text.h"

#include <algorithm>

namespace pellacorda {
namespace {

QString field(const QString &text)
{
    return receiptField(text);
}

// An absent value becomes an empty string, so the row builders below need a single test for
// "nothing to print".
QString field(const std::optional<QString> &text)
{
    return receiptField(text.value_or(QString()));
}

IssuerHeaderRow documentRow(const Issuer &issuer)
{
    const bool company = issuer.personType == IssuerPersonType::pj;
    IssuerHeaderRow row{(company ? QStringLiteral("CNPJ: ") : QStringLiteral("CPF: ")) +
                            BrazilianDocument::format(field(issuer.document), company),
                        std::nullopt};
    // A registry reading ISENTO or ISENTA in any letter case counts as no registry, and the
    // document then stands alone in its row.
    const QString registry = field(issuer.stateRegistry);
    const QString upper = registry.toUpper();
    if (!registry.isEmpty() && upper != QLatin1String("ISENTO") && upper != QLatin1String("ISENTA"))
        row.right = QStringLiteral("IE: ") + registry;
    return row;
}

std::optional<QString> streetRow(const IssuerAddress &address)
{
    const QString street = field(address.street);
    const QString number = field(address.streetNumber);
    const QString complement = field(address.complement);
    // A number means nothing without its street, so it is dropped here and only the complement can
    // still fill the row.
    if (street.isEmpty())
        return complement.isEmpty() ? std::nullopt : std::optional(complement);
    QString row = street;
    if (!number.isEmpty())
        row += QStringLiteral(", ") + number;
    if (!complement.isEmpty())
        row += QStringLiteral(" - ") + complement;
    return row;
}

std::optional<QString> localityRow(const IssuerAddress &address)
{
    const QString district = field(address.district);
    const QString city = field(address.city);
    const QString state = field(address.state);
    QStringList parts;
    if (!district.isEmpty())
        parts.append(district);
    // The state is printed only as a suffix of the city; with a district but no city the row holds
    // the district alone.
    if (!city.isEmpty())
        parts.append(state.isEmpty() ? city : city + QStringLiteral(" - ") + state);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" - "));
}

std::optional<IssuerHeaderRow> contactRow(const Issuer &issuer)
{
    const QString typedPhone = field(issuer.phoneNumber);
    // A phone that fails the check is printed as typed rather than lost.
    const QString phone =
        BrazilianPhone::isValid(typedPhone) ? BrazilianPhone::format(typedPhone) : typedPhone;
    const QString postalCode = field(issuer.address.postalCode);
    // The phone sits on the right only beside a postal code; without one it moves to the left,
    // because each row needs a left text.
    if (postalCode.isEmpty()) {
        if (phone.isEmpty())
            return std::nullopt;
        return IssuerHeaderRow{QStringLiteral("TEL: ") + phone, std::nullopt};
    }
    IssuerHeaderRow row{QStringLiteral("CEP: ") + formattedPostalCode(postalCode), std::nullopt};
    if (!phone.isEmpty())
        row.right = QStringLiteral("TEL: ") + phone;
    return row;
}

} // namespace

IssuerReceiptHeader::IssuerReceiptHeader(const std::optional<Issuer> &issuer)
{
    if (!issuer) {
        m_rows.append({QStringLiteral("PELLACORDA PDV"), std::nullopt, true});
        return;
    }
    m_rows.append({field(issuer->displayName()).toUpper(), std::nullopt, true});
    m_rows.append(documentRow(*issuer));
    if (const std::optional<QString> street = streetRow(issuer->address))
        m_rows.append({*street, std::nullopt});
    if (const std::optional<QString> locality = localityRow(issuer->address))
        m_rows.append({*locality, std::nullopt});
    if (const std::optional<IssuerHeaderRow> contact = contactRow(*issuer))
        m_rows.append(*contact);
}

QList<IssuerHeaderRow> IssuerReceiptHeader::lines(int width) const
{
    QList<IssuerHeaderRow> lines;
    for (const IssuerHeaderRow &row : m_rows) {
        const QString text = row.right ? row.left + QStringLiteral("  ") + *row.right : row.left;
        // A left text of 24 characters and a right one of 13 need 39 columns with the two-space
        // gap: one line at 40 columns, but separately wrapped parts at 32. An empty row also
        // passes this test and keeps its line.
        if (codePointCount(text) <= width) {
            lines.append({text, std::nullopt, row.title});
            continue;
        }
        for (const QString &piece : wrapReceiptText(row.left, width))
            lines.append({piece, std::nullopt, row.title});
        if (row.right) {
            for (const QString &piece : wrapReceiptText(*row.right, width))
                lines.append({piece, std::nullopt, row.title});
        }
    }
    return lines;
}

QStringList IssuerReceiptHeader::centeredLines(int width) const
{
    QStringList centered;
    for (const IssuerHeaderRow &line : lines(width)) {
        // Odd room leaves the extra column on the right: 27 characters at 40 columns leave 13, so
        // 6 spaces go in front.
        const qsizetype room = std::clamp<qsizetype>(width - codePointCount(line.left), 0, width);
        centered.append(QString(room / 2, QLatin1Char(' ')) + line.left);
    }
    return centered;
}

int IssuerReceiptHeader::columnsForPaper(int paperWidthMm)
{
    switch (paperWidthMm) {
    case 58:
        return 32;
    case 80:
        return 40;
    case 210:
        return 100;
    default:
        throw ArgumentError(QStringLiteral("Largura inválida."));
    }
}

} // namespace pellacorda
