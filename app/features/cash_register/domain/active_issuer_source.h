#pragma once

namespace pellacorda {

// Whether the shop registered the company (branch) this terminal sells for. A session opens only
// once it has.
class ActiveIssuerSource
{
public:
    virtual ~ActiveIssuerSource() = default;

    virtual bool hasActiveIssuer() = 0;
};

} // namespace pellacorda
