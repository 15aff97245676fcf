#pragma once

namespace pellacorda {

// The store of pre-sales, offered to the screens. It has no operation yet.
class PreSaleRepository
{
public:
    virtual ~PreSaleRepository() = default;
};

} // namespace pellacorda
