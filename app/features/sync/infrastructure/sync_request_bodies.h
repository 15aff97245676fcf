#pragma once

#include "features/catalog/domain/product.h"
#include "features/customer/domain/customer.h"
#include "features/pdv/domain/sale.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pellacorda {

// The JSON bodies the sync client sends, keys in the backend's order.

// POST /api/v1/clients/: `name`, then `phone_number`, `email`, `individual` or `company` where
// the customer's data fits them.
nlohmann::ordered_json customerCreateRequest(const Customer &customer);

// The product's fiscal keys for the backend, after checking them: FormatError with the reason
// for an IBS/CBS classification, a CST that is not 2 or 3 digits, a code out of its pattern or a
// rate outside 0 to 100.
nlohmann::ordered_json productFiscalPayload(const Product &product);

// POST or PUT /api/v1/products/: the product with the backend ids of its unit and category when
// known, the stock rounded to a whole number, then `fiscal` appended.
nlohmann::ordered_json productUploadRequest(const Product &product,
                                            const std::optional<QString> &unitId,
                                            const std::optional<QString> &categoryId,
                                            const nlohmann::ordered_json &fiscal);

// StateError with the reason when a sale of the list cannot be uploaded: sales through a
// delivery app or paid in a way the backend has no id for, with a surcharge, cancelled, or with
// a line whose product has no backend id. The first rule broken by any sale decides.
void checkSalesCanBeUploaded(const QList<Sale> &sales);

// POST /api/v1/sales/. `paymentMethodId` gives the backend id of a method; a payment's stored id
// is used when it is a backend id, and a sale without payments is sent as paid in cash.
nlohmann::ordered_json
saleUploadRequest(const Sale &sale, const std::function<QString(PaymentMethod)> &paymentMethodId);

} // namespace pellacorda
