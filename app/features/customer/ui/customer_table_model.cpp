/*
 * Turns the customer list into table cells, badges and headings. setCustomers() replaces the whole
 * list, and data() then computes each answer on request from the customer in that row, with the
 * helpers above it joining and formatting the fields. Display text and second line come from one
 * pair of strings, so the two roles always agree on what a cell holds. The customer's id is
 * available from any column, which lets a click be traced back to its customer.
 */
#include "features/customer/ui/customer_table_model.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"

#include <QFontDatabase>

namespace pellacorda {
namespace {

const QString emptyCell = QStringLiteral("—");

// The values present, trimmed, joined by the separator.
QString joined(const QString &first, const QString &second, const QString &separator)
{
    QStringList parts;
    // Empty parts are dropped before joining, so no separator is left dangling: "Campinas" and
    // "SP" give "Campinas - SP", but "SP" alone stays "SP".
    for (const QString &part : {first.trimmed(), second.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(separator);
}

// First and second line of a two-line cell; "—" when both are empty.
std::pair<QString, QString> twoLines(const QString &first, const QString &second)
{
    // The dash appears only when both are missing. With just the second present, the first stays
    // empty and the delegate gives the second line the full cell.
    if (first.isEmpty() && second.isEmpty())
        return {emptyCell, {}};
    return {first, second};
}

std::pair<QString, QString> placeOf(const Customer &customer)
{
    const CustomerRegistration &r = customer.registration();
    return twoLines(joined(r.value(QStringLiteral("city")), r.value(QStringLiteral("state")),
                           QStringLiteral(" - ")),
                    joined(r.value(QStringLiteral("district")), r.value(QStringLiteral("cep")),
                           QStringLiteral(" · ")));
}

std::pair<QString, QString> contactOf(const Customer &customer)
{
    // The email is trimmed so that one made of spaces counts as missing and does not leave a blank
    // first line.
    return twoLines(customer.email().value_or(QString()).trimmed(),
                    BrazilianPhone::format(customer.phone().value_or(QString())));
}

} // namespace

QString customerTypeBadge(const Customer &customer)
{
    const QString type = customer.registration().value(QStringLiteral("type"));
    if (type == CustomerType::ruralProducer)
        return QStringLiteral("Rural");
    if (type == CustomerType::company)
        return QStringLiteral("PJ");
    if (type == CustomerType::person)
        return QStringLiteral("PF");
    // Without a known stored type the document decides: a CNPJ has 14 characters once its
    // punctuation is gone, a CPF 11. Any other length, or no document, gives "PF"; a rural
    // producer cannot be recognised this way.
    return BrazilianDocument::normalize(customer.cpfCnpj().value_or(QString())).size() == 14
               ? QStringLiteral("PJ")
               : QStringLiteral("PF");
}

void CustomerTableModel::setCustomers(QList<Customer> customers)
{
    // The list must change between the begin and end calls, so that attached views drop their old
    // indexes and read the new row count. Indexes and customerAt() references taken earlier are no
    // longer valid afterwards.
    beginResetModel();
    m_customers = std::move(customers);
    endResetModel();
}

int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent, which is a cell, has to report 0.
    return parent.isValid() ? 0 : int(m_customers.size());
}

int CustomerTableModel::columnCount(const QModelIndex &parent) const
{
    // Relies on actionsColumn being the last value of Column; a new column has to be placed before
    // it.
    return parent.isValid() ? 0 : actionsColumn + 1;
}

QVariant CustomerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_customers.size())
        return {};
    const Customer &customer = m_customers.at(index.row());
    // Answered before looking at the column, because the screen asks the actions cell for the id.
    if (role == idRole)
        return customer.id();
    // A lambda, so the formatting runs just for the two text roles and not for fonts, badges or
    // alignment. The actions column falls to the default and has no text; its button label is
    // drawn by the delegate.
    const auto lines = [&]() -> std::pair<QString, QString> {
        switch (index.column()) {
        case clientColumn:
            return {customer.name(), {}};
        case documentColumn: {
            const QString document = customer.cpfCnpj().value_or(QString());
            return {document.isEmpty() ? emptyCell : BrazilianDocument::format(document), {}};
        }
        case placeColumn:
            return placeOf(customer);
        case contactColumn:
            return contactOf(customer);
        default:
            return {};
        }
    };
    switch (role) {
    case Qt::DisplayRole:
        return lines().first;
    case secondLineRole:
        return lines().second;
    case badgesRole:
        if (index.column() != clientColumn)
            return {};
        return customer.isActive()
                   ? QStringList{customerTypeBadge(customer)}
                   : QStringList{customerTypeBadge(customer), QStringLiteral("Inativo")};
    case Qt::ToolTipRole:
        return index.column() == actionsColumn ? QVariant(QStringLiteral("Editar")) : QVariant();
    case Qt::FontRole:
        // Figures of equal width, so documents line up.
        return index.column() == documentColumn
                   ? QVariant(QFontDatabase::systemFont(QFontDatabase::FixedFont))
                   : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == actionsColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CustomerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == actionsColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by column, so the order must follow the Column enum and a new column needs its title
    // at the same position. The accented titles are why the text is decoded as UTF-8.
    static const char *const titles[] = {"Cliente", "Documento", "Cidade / Bairro", "Contato",
                                         "Ações"};
    return section >= 0 && section <= actionsColumn ? QString::fromUtf8(titles[section])
                                                    : QVariant();
}

} // namespace pellacorda
