/*
 * Folds a text through the catalog's product search normalisation, then drops every character
 * outside a-z and 0-9, spaces included.
 */
#include "features/customer/domain/customer_search_key.h"

#include "features/catalog/domain/product_value_rules.h"

namespace pellacorda {

QString customerSearchKey(const QString &text)
{
    QString key = normalizeProductSearch(text);
    key.removeIf([](QChar c) { return !((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')); });
    return key;
}

} // namespace pellacorda
