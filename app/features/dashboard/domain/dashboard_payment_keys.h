#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// The dashboard's payment keys: "cash", "pix", "creditCard", "debitCard", "foodVoucher",
// "voucher", "app:" + the app's name trimmed ("app:Aplicativo" without a name) and "other" for a
// text no payment method recognises. The reports keep the app's name as stored; the dashboard
// trims it so one app is one slice.
QString dashboardPaymentKey(const QString &storedMethod, const std::optional<QString> &appName);

// The label of a key: "Dinheiro", "PIX", "Cartão de Crédito", "Cartão de Débito", "Alimentação",
// "Voucher", "App - " + name (or "Aplicativo") for an app, "Outros" otherwise.
QString paymentLabelForKey(const QString &key);

} // namespace pellacorda
