// The table of slots by text against a plain map, through long runs of additions, changes and
// removals in a small table, where the texts' probes run into one another and removals move them.
#include "features/catalog/infrastructure/slot_table.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(SlotTableTest, FindsWhatAPlainMapFindsThroughAdditionsChangesAndRemovals)
{
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        QRandomGenerator random(seed);
        QStringList texts; // by slot
        const auto textOf = [&texts](int slot) -> const QString & { return texts.at(slot); };
        SlotTable table;
        QHash<QString, int> expected;
        for (int step = 0; step < 4000; ++step) {
            const QString text = QStringLiteral("t%1").arg(random.bounded(60));
            if (random.bounded(3) == 0) {
                table.erase(text, textOf);
                expected.remove(text);
            } else {
                texts.append(text);
                const int slot = int(texts.size() - 1);
                ASSERT_EQ(table.assign(text, slot, textOf), expected.value(text, -1));
                expected.insert(text, slot);
            }
            ASSERT_EQ(table.size(), expected.size());
            for (int other = 0; other < 60; ++other) {
                const QString probe = QStringLiteral("t%1").arg(other);
                ASSERT_EQ(table.find(probe, textOf), expected.value(probe, -1)) << "step " << step;
            }
        }
    }
}

} // namespace
} // namespace pellacorda
