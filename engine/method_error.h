#pragma once

#include "engine/encodable_value.h"

#include <optional>
#include <string>

namespace pellacorda::engine {

// The failure a method channel's receiver answered with.
struct MethodError
{
    std::string code;
    std::optional<std::string> message;
    EncodableValue details;
};

} // namespace pellacorda::engine
