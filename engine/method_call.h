#pragma once

#include "engine/encodable_value.h"

#include <string>

namespace pellacorda::engine {

// A request on a method channel: the method's name and its one argument (null when it has none).
struct MethodCall
{
    std::string method;
    EncodableValue arguments;
};

} // namespace pellacorda::engine
