/*
 * Checks which bytes JsonValues::parse() accepts, looking only at whether a value comes back and
 * not at its content.
 */
#include "core/utils/json_values.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Two levels give "[[]]", which is valid JSON at any depth, so only the nesting can cause a
// refusal.
QByteArray nestedLists(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

TEST(JsonValuesTest, ParseRefusesWhatIsNotJsonOrNestsTooDeeply)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool readable;
    };
    // The bound itself is still allowed and one more level is not. The object row shows that lists
    // below an object count too.
    const Row rows[] = {
        {"a plain value", "12", true},
        {"lists at the nesting bound", nestedLists(JsonValues::maxNesting), true},
        {"one level deeper", nestedLists(JsonValues::maxNesting + 1), false},
        {"a deep list inside an object", "{\"a\":" + nestedLists(50000) + "}", false},
        {"not JSON", "{oops", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonValues::parse(row.bytes).has_value(), row.readable);
    }
}

} // namespace
} // namespace pellacorda
