/*
 * Turns database rows and server records into Customer values and back into rows. fromMap() and
 * fromApiJson() check the type of what they read and raise FormatError, then both go through the
 * constructor, which refuses a blank id or name with ArgumentError. toMap() writes the row form
 * that fromMap() reads. The registration is a set of text pairs stored as one JSON object; its
 * "type" entry, or failing that the document's length, decides what kind of customer this is.
 */
#include "features/customer/domain/customer.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/utils/json_values.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// A missing key yields an invalid QVariant and fails the type test like a number would. An empty
// string passes here and is left to the constructor.
QString requiredText(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (value.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("Cliente com %1 inválido no banco de dados.").arg(key));
    return value.toString();
}

std::optional<QString> optionalText(const QVariant &value)
{
    // Tested before the type, because a null value can still be typed as a string and would then
    // be read as empty text.
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("Cliente com campo de texto inválido no banco de dados."));
    return value.toString();
}

CustomerRegistration registrationFromJson(const QString &text)
{
    const QString invalid = QStringLiteral("Cadastro do cliente ilegível no banco de dados.");
    // The false turns parse exceptions off: malformed text gives a discarded value, which is not
    // an object, so the next check covers it along with arrays and plain values.
    const Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (!decoded.is_object())
        throw FormatError(invalid);
    CustomerRegistration registration;
    for (const auto &[key, value] : decoded.items()) {
        // One value that is not a string rejects the whole registration: {"type": 1} raises
        // instead of losing the entry.
        if (!value.is_string())
            throw FormatError(invalid);
        registration.insert(QString::fromStdString(key),
                            QString::fromStdString(value.get<std::string>()));
    }
    return registration;
}

QString registrationToJson(const CustomerRegistration &registration)
{
    Json object = Json::object();
    for (auto it = registration.cbegin(); it != registration.cend(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    return QString::fromStdString(object.dump());
}

bool activeFromRow(const QVariant &value)
{
    // A missing or null flag counts as active. Among integers only 1 does, so 0 and 2 are both
    // inactive; text is refused.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong() == 1;
    default:
        throw FormatError(QStringLiteral("Cliente com situação inválida no banco de dados."));
    }
}

// The individual is tried first, and once it is an object its answer is final: without a cpf
// there, the company is not consulted. A null or absent individual moves on to the company.
std::optional<QString> documentFromApi(const Json &record)
{
    const auto individual = record.find("individual");
    if (individual != record.end() && individual->is_object())
        return JsonValues::text(*individual, "cpf");
    const auto company = record.find("company");
    if (company != record.end() && company->is_object())
        return JsonValues::text(*company, "cnpj");
    return std::nullopt;
}

// A truth value; missing or null means active. An integer flag, as a row holds it, is read alike.
bool activeFromApi(const Json &record)
{
    const auto active = record.find("is_active");
    if (active == record.end() || active->is_null())
        return true;
    if (active->is_number_integer())
        return active->get<qint64>() == 1;
    if (!active->is_boolean())
        throw FormatError(QStringLiteral("Cliente do servidor com situação inválida."));
    return active->get<bool>();
}

QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

// Trimming serves the test only; the stored id and name keep their outer spaces.
Customer::Customer(CustomerFields fields) : m_fields(std::move(fields))
{
    if (m_fields.id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("ERROR_CUSTOMER_ID_EMPTY"));
    if (m_fields.name.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("ERROR_CUSTOMER_NAME_EMPTY"));
}

Customer Customer::fromMap(const QVariantMap &row)
{
    // The older-style key "phone" is read only when "phone_number" is missing or null; toMap()
    // writes "phone_number" alone.
    QVariant phone = row.value(QStringLiteral("phone_number"));
    if (phone.isNull())
        phone = row.value(QStringLiteral("phone"));
    const QVariant registration = row.value(QStringLiteral("registration_json"));
    return Customer({
        .id = requiredText(row, QStringLiteral("id")),
        .originalId = optionalText(row.value(QStringLiteral("original_id"))),
        .name = requiredText(row, QStringLiteral("name")),
        .cpfCnpj = optionalText(row.value(QStringLiteral("cpf_cnpj"))),
        .phone = optionalText(phone),
        .email = optionalText(row.value(QStringLiteral("email"))),
        .isActive = activeFromRow(row.value(QStringLiteral("is_active"))),
        .registration = registration.typeId() == QMetaType::QString
                            ? registrationFromJson(registration.toString())
                            : CustomerRegistration{},
    });
}

Customer Customer::fromApiJson(const Json &record)
{
    const auto id = record.find("id");
    // find() on a value that is not an object returns end(), so looking up the id before this test
    // is harmless.
    if (!record.is_object() || id == record.end() || !id->is_string())
        throw FormatError(QStringLiteral("Cliente do servidor sem identificador."));
    // No registration is read from the server, so registrationType() falls back to the document
    // for such a customer.
    return Customer({
        .id = QString::fromStdString(id->get<std::string>()),
        .originalId = JsonValues::text(record, "original_id"),
        .name = JsonValues::text(record, "name").value_or(QStringLiteral("Sem Nome")),
        .cpfCnpj = documentFromApi(record),
        .phone = JsonValues::text(record, "phone_number"),
        .email = JsonValues::text(record, "email"),
        .isActive = activeFromApi(record),
    });
}

QVariantMap Customer::toMap() const
{
    // The document is written normalized, so a customer read back can differ from this one in
    // cpfCnpj, and then compares unequal. Absent optional fields become null values, and the
    // active flag becomes 1 or 0, as activeFromRow() expects.
    QVariantMap row{
        {QStringLiteral("id"), m_fields.id},
        {QStringLiteral("original_id"), nullable(m_fields.originalId)},
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("cpf_cnpj"),
         nullable(m_fields.cpfCnpj ? std::optional(BrazilianDocument::normalize(*m_fields.cpfCnpj))
                                   : std::nullopt)},
        {QStringLiteral("phone_number"), nullable(m_fields.phone)},
        {QStringLiteral("email"), nullable(m_fields.email)},
        {QStringLiteral("is_active"), m_fields.isActive ? 1 : 0},
    };
    // An empty registration leaves the key out, which fromMap() reads as an empty registration
    // again.
    if (!m_fields.registration.isEmpty())
        row.insert(QStringLiteral("registration_json"), registrationToJson(m_fields.registration));
    return row;
}

QString Customer::registrationType() const
{
    const QString stored = m_fields.registration.value(QStringLiteral("type"));
    // Only the three known types are taken from the registration; another text counts as none.
    if (stored == CustomerType::person || stored == CustomerType::company ||
        stored == CustomerType::ruralProducer)
        return stored;
    // 14 characters after normalizing mean a company. Any other length means a person, including
    // 11 and the 0 of a missing document, so a rural producer is recognized only by its stored
    // type.
    return BrazilianDocument::normalize(m_fields.cpfCnpj.value_or(QString())).size() == 14
               ? CustomerType::company
               : CustomerType::person;
}

// A company stays a company. A person and a rural producer may change into each other but not into
// a company, and an unknown type is refused.
bool Customer::allowsRegistrationType(const QString &type) const
{
    if (registrationType() == CustomerType::company)
        return type == CustomerType::company;
    return type == CustomerType::person || type == CustomerType::ruralProducer;
}

QString Customer::toString() const
{
    return QStringLiteral("Customer(id: %1, name: %2, cpfCnpj: %3, phone: %4)")
        .arg(m_fields.id, m_fields.name, m_fields.cpfCnpj.value_or(QStringLiteral("null")),
             m_fields.phone.value_or(QStringLiteral("null")));
}

// The registration takes no part, so two customers that differ only there are equal. qHash() must
// use no field that is left out here, or equal customers could get different hashes.
bool operator==(const Customer &a, const Customer &b)
{
    const CustomerFields &x = a.m_fields;
    const CustomerFields &y = b.m_fields;
    return x.id == y.id && x.originalId == y.originalId && x.name == y.name &&
           x.cpfCnpj == y.cpfCnpj && x.phone == y.phone && x.email == y.email &&
           x.isActive == y.isActive;
}

size_t qHash(const Customer &customer, size_t seed)
{
    const auto optionalHash = [](const std::optional<QString> &text) {
        return text ? qHash(*text) : size_t(0);
    };
    // The hash of the bool needs the leading colons: this function hides the global qHash
    // overloads by name, and a bool, unlike a QString, brings no argument-dependent lookup to find
    // them.
    return seed ^ qHash(customer.id()) ^ optionalHash(customer.originalId()) ^
           qHash(customer.name()) ^ optionalHash(customer.cpfCnpj()) ^
           optionalHash(customer.phone()) ^ optionalHash(customer.email()) ^
           ::qHash(customer.isActive());
}

} // namespace pellacorda
