#pragma once

#include <QString>

namespace pellacorda {

// How the sale screen presents the catalog. Stored by name.
enum class PdvMode {
    touch,       // category tabs and a product grid with photos (the default)
    supermarket, // search field on top and a product table
};

QString pdvModeName(PdvMode mode);

} // namespace pellacorda
