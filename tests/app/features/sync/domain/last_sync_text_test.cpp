/*
 * Checks the Portuguese text for the last sync against a fixed current time, so the results do not
 * depend on the clock.
 */
#include "features/sync/domain/last_sync_text.h"

#include "support/production_order_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::localTime;
using namespace std::chrono_literals;

TEST(LastSyncText, TellsHowLongAgoAndNamesTheDayOnlyWhenItIsAnotherOne)
{
    // Half past midnight separates elapsed time from the calendar day. 59 min 59 s ago was
    // yesterday at 23:30:01 and still reads as minutes, while 23:29, 61 minutes ago, gets its
    // date.
    const TimePoint now = localTime(2026, 3, 5, 0, 30);
    const std::vector<std::pair<std::optional<TimePoint>, QString>> rows = {
        {std::nullopt, "Ainda não sincronizado nesta sessão"},
        {now - 59s, "Última sincronização: agora há pouco"},
        {now - 60s, "Última sincronização: há 1 min"},
        {now - 59min - 59s, "Última sincronização: há 59 min"},
        {localTime(2026, 3, 4, 23, 29), "Última sincronização: 04/03/2026 às 23:29"},
        {localTime(2026, 2, 5, 0, 30), "Última sincronização: 05/02/2026 às 00:30"},
    };
    for (const auto &[time, expected] : rows)
        EXPECT_EQ(formatLastSync(time, now), expected);
    EXPECT_EQ(formatLastSync(localTime(2026, 3, 5, 9, 5), localTime(2026, 3, 5, 18, 0)),
              "Última sincronização: hoje às 09:05");
}

} // namespace
} // namespace pellacorda
