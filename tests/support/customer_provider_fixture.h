#pragma once

// A customer provider over a store of its own, with an administrator at the counter.
#include "features/customer/application/customer_provider.h"
#include "support/customer_fixture.h"
#include "support/operator_session_fixture.h"

namespace pellacorda::fixtures {

struct CustomerProviderFixture
{
    CustomerProviderFixture() { operators.bindAdministrator(); }

    OperatorSessionFixture operators;
    CustomerStoreFixture store;
    CustomerProvider provider{operators.session, store.repository()};
};

} // namespace pellacorda::fixtures
