#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pellacorda {

// The registration details the customer form writes, as texts: `type` ("pf", "pj" or "rural"),
// `inscricao_estadual`, `fantasy_name`, `cep`, `state`, `city`, `district`, `street`, `number`,
// `complement`. Customers that came from the backend have none.
using CustomerRegistration = QMap<QString, QString>;

// Every field of a customer, so one is built with named arguments: `Customer({.id = ...})`.
struct CustomerFields
{
    QString id{};
    std::optional<QString> originalId{}; // the backend's own id, kept as received
    QString name{};                      // a person's name or a company's legal name
    std::optional<QString> cpfCnpj{};
    std::optional<QString> phone{}; // as entered, with its mask
    std::optional<QString> email{};
    bool isActive = true; // inactive customers are not offered at the checkout
    CustomerRegistration registration{};
};

// A customer of the shop: an immutable value. Nothing is trimmed or normalised on the way in;
// the store writes the document normalised.
class Customer
{
public:
    // Raises ArgumentError "ERROR_CUSTOMER_ID_EMPTY" or "ERROR_CUSTOMER_NAME_EMPTY" for a blank id
    // or name, in that order.
    explicit Customer(CustomerFields fields);

    // A stored `customer` row. A non-text id or name, or a `registration_json` text that is not
    // a JSON object of texts, raises FormatError.
    static Customer fromMap(const QVariantMap &row);
    // One element of the backend's customer list; a non-text id raises FormatError. Numbers and
    // truth values read as text, arrays and objects as absent.
    static Customer fromApiJson(const nlohmann::ordered_json &record);
    // The `customer` row without `created_date`; `registration_json` only when there is a map.
    QVariantMap toMap() const;

    const QString &id() const { return m_fields.id; }
    const std::optional<QString> &originalId() const { return m_fields.originalId; }
    const QString &name() const { return m_fields.name; }
    const std::optional<QString> &cpfCnpj() const { return m_fields.cpfCnpj; }
    const std::optional<QString> &phone() const { return m_fields.phone; }
    const std::optional<QString> &email() const { return m_fields.email; }
    bool isActive() const { return m_fields.isActive; }
    const CustomerRegistration &registration() const { return m_fields.registration; }
    const CustomerFields &fields() const { return m_fields; }

    // The stored `type` when it is a known one, else "pj" for a 14-character document and "pf"
    // otherwise.
    QString registrationType() const;
    // A company stays a company; a person may become a rural producer and back.
    bool allowsRegistrationType(const QString &type) const;

    QString toString() const;

    // The registration map takes no part in equality.
    friend bool operator==(const Customer &a, const Customer &b);

private:
    CustomerFields m_fields;
};

size_t qHash(const Customer &customer, size_t seed = 0);

// The registration types, as stored.
namespace CustomerType {
inline const QString person = QStringLiteral("pf");
inline const QString company = QStringLiteral("pj");
inline const QString ruralProducer = QStringLiteral("rural");
} // namespace CustomerType

} // namespace pellacorda
