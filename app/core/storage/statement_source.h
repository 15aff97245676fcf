#pragma once

#include "core/storage/statement_cache.h"

#include <string_view>

namespace pellacorda {

// A connection's leased statements, so one reading serves the UI thread's connection and a
// worker's read connection alike.
class StatementSource
{
public:
    virtual ~StatementSource() = default;
    // As StatementCache::lease, on the source's connection.
    virtual StatementLease statement(std::string_view sql) = 0;
};

} // namespace pellacorda
