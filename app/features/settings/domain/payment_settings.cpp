/*
 * Converts payment settings to and from JSON and supplies their defaults. Reading is tolerant of
 * single entries but strict about shape: unknown, repeated or out-of-range list entries are
 * dropped, while a list or minimum of the wrong kind throws a FormatError. fromJson() then repairs
 * what is left, so that at least one method other than `app` is active and the order names each
 * default method. toJson() writes the same six keys that fromJson() reads.
 */
#include "features/settings/domain/payment_settings.h"

#include "core/domain/errors.h"

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Serves both defaults() and minimumOf(), so a missing minimum and untouched settings agree.
constexpr double defaultMinimum = 10.0;

// The member as a list; missing or null is none, another kind a FormatError.
std::optional<Json> listMember(const Json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (!member->is_array())
        throw FormatError(QStringLiteral("Configuração de pagamentos inválida: \"%1\" não é uma "
                                         "lista.")
                              .arg(QLatin1String(key)));
    return *member;
}

// The methods a stored list names exactly, each once, in their first places.
QList<PaymentMethod> methodsOf(const Json &object, const char *key)
{
    QList<PaymentMethod> methods;
    const std::optional<Json> list = listMember(object, key);
    if (!list)
        return methods;
    // Non-text entries and unknown names are skipped without an error. For example, a list naming
    // pix, an unknown method, then pix again yields pix alone.
    for (const Json &element : *list) {
        if (!element.is_string())
            continue;
        const QString name = QString::fromStdString(element.get<std::string>());
        for (PaymentMethod method : allPaymentMethods) {
            if (paymentMethodName(method) == name && !methods.contains(method))
                methods.append(method);
        }
    }
    return methods;
}

// A missing, null, negative or non-finite minimum becomes 10.0; zero is kept. Only a value that is
// not a number at all throws.
double minimumOf(const Json &object)
{
    const auto member = object.find("minimum");
    if (member == object.end() || member->is_null())
        return defaultMinimum;
    if (!member->is_number())
        throw FormatError(
            QStringLiteral("Configuração de pagamentos inválida: \"minimum\" não é um número."));
    const double minimum = member->get<double>();
    return std::isfinite(minimum) && minimum >= 0 ? minimum : defaultMinimum;
}

// Reads the allowed part counts, keeping 2 to 99 without repeats: [3, 1, 3, 100, 2] becomes [3,
// 2]. A missing list gives the default 2 and 3, but a stored empty list stays empty.
QList<int> partsOf(const Json &object)
{
    const std::optional<Json> list = listMember(object, "parts");
    if (!list)
        return PaymentSettings::defaults().parts();
    QList<int> parts;
    for (const Json &element : *list) {
        // Fractional numbers are skipped as well, even 2.0, because JSON holds that as a
        // floating-point value.
        if (!element.is_number_integer())
            continue;
        // An unsigned count beyond the signed range would wrap into it.
        if (element.is_number_unsigned() && element.get<std::uint64_t>() > 99)
            continue;
        const std::int64_t count = element.get<std::int64_t>();
        if (count >= 2 && count <= 99 && !parts.contains(int(count)))
            parts.append(int(count));
    }
    return parts;
}

// Keeps each text once, in its first place. Comparison is exact, so texts that differ in case or
// spacing both stay.
QStringList extrasOf(const Json &object)
{
    QStringList extras;
    const std::optional<Json> list = listMember(object, "extras");
    if (!list)
        return extras;
    for (const Json &element : *list) {
        if (!element.is_string())
            continue;
        const QString extra = QString::fromStdString(element.get<std::string>());
        if (!extras.contains(extra))
            extras.append(extra);
    }
    return extras;
}

// Writes the names that methodsOf() matches against, so a saved list reads back as the same
// methods.
Json methodNames(const QList<PaymentMethod> &methods)
{
    Json names = Json::array();
    for (PaymentMethod method : methods)
        names.push_back(paymentMethodName(method).toStdString());
    return names;
}

} // namespace

PaymentSettings::PaymentSettings(PaymentSettingsFields fields) : m_fields(std::move(fields)) {}

const PaymentSettings &PaymentSettings::defaults()
{
    // Built on first use, so other files' constants may start from it.
    static const PaymentSettings value(
        {.order = {PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::debitCard,
                   PaymentMethod::creditCard, PaymentMethod::foodVoucher, PaymentMethod::voucher,
                   PaymentMethod::app},
         .active = {PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::debitCard,
                    PaymentMethod::creditCard},
         .installments = false,
         .parts = {2, 3},
         .minimum = defaultMinimum,
         .extras = {}});
    return value;
}

PaymentSettings PaymentSettings::fromJson(const Json &object)
{
    QList<PaymentMethod> active = methodsOf(object, "active");
    // `app` does not count as an offered method: a list that is empty or holds only `app` is
    // replaced by the default four, while `app` beside another method is kept.
    const bool offersMethod = std::any_of(active.cbegin(), active.cend(),
                                          [](PaymentMethod m) { return m != PaymentMethod::app; });
    if (!offersMethod)
        active = defaults().active();
    const double minimum = minimumOf(object);
    QList<PaymentMethod> order = methodsOf(object, "order");
    // Methods absent from the stored order go to the end in default order. A stored order of just
    // pix becomes pix, cash, debitCard and so on, so no default method is lost from the list.
    for (PaymentMethod method : defaults().order()) {
        if (!order.contains(method))
            order.append(method);
    }
    const auto installments = object.find("installments");
    // Unlike the lists and the minimum, a wrong kind for installments is no error: anything but a
    // stored true means false.
    return PaymentSettings({
        .order = order,
        .active = active,
        .installments =
            installments != object.end() && installments->is_boolean() && installments->get<bool>(),
        .parts = partsOf(object),
        .minimum = minimum,
        .extras = extrasOf(object),
    });
}

Json PaymentSettings::toJson() const
{
    Json parts = Json::array();
    for (int count : m_fields.parts)
        parts.push_back(count);
    Json extras = Json::array();
    for (const QString &extra : m_fields.extras)
        extras.push_back(extra.toStdString());
    // An ordered_json keeps keys as inserted, so the output follows the sequence written here.
    return Json{
        {"order", methodNames(m_fields.order)},  {"active", methodNames(m_fields.active)},
        {"installments", m_fields.installments}, {"parts", std::move(parts)},
        {"minimum", m_fields.minimum},           {"extras", std::move(extras)},
    };
}

} // namespace pellacorda
