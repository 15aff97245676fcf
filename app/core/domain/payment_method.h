#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pellacorda {

// How a payment was made. Stored by member name ("cash", "creditCard", ...).
enum class PaymentMethod { cash, creditCard, debitCard, pix, app, foodVoucher, voucher };

inline constexpr std::array<PaymentMethod, 7> allPaymentMethods = {
    PaymentMethod::cash, PaymentMethod::creditCard,  PaymentMethod::debitCard, PaymentMethod::pix,
    PaymentMethod::app,  PaymentMethod::foodVoucher, PaymentMethod::voucher};

// The stored text: the member name.
QString paymentMethodName(PaymentMethod method);
// The name shown to the operator: "Dinheiro", "Cartão de Crédito", ...
QString paymentMethodLabel(PaymentMethod method);
// The member whose stored text, or one of its older spellings ("credit_card", "credito",
// "dinheiro", ...), equals the text in lower case. Blanks are not trimmed and accents are not
// folded; any other text raises ArgumentError "ERROR_INVALID_PAYMENT_METHOD".
PaymentMethod paymentMethodFromString(const QString &text);

// The key amounts are totalled under by the cash register, the reports and the dashboard: the
// stored text of the method; for `app` "app:" + the sale's app name, or "app:Aplicativo" when the
// sale has none.
QString paymentKey(PaymentMethod method, const std::optional<QString> &appName);
// The key of a stored method text; a text `paymentMethodFromString` refuses has the key "other".
QString paymentKeyOfStoredMethod(const QString &storedMethod,
                                 const std::optional<QString> &appName);

} // namespace pellacorda
