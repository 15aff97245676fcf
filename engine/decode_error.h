#pragma once

#include <stdexcept>

namespace pellacorda::engine {

// Bytes that are not a well-formed message of the codec: malformed, truncated, nested too deeply
// or followed by bytes that belong to no value.
class DecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace pellacorda::engine
