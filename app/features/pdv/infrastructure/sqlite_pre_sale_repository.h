/*
 * Derives a class from `PreSaleRepository` that adds nothing of its own.
 */
#pragma once

#include "features/pdv/domain/pre_sale_repository.h"

namespace pellacorda {

class SqlitePreSaleRepository : public PreSaleRepository
{
};

} // namespace pellacorda
