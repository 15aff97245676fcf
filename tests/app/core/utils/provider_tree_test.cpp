/*
 * Exercises a container that finds objects by type. A caller-owned value comes back by address,
 * while a factory's object is built on first read, shared by later reads and destroyed with the
 * tree. Counter logs its construction and destruction, so the tests can compare the exact
 * sequence.
 */
#include "core/utils/provider_tree.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

struct Store
{
    int value = 7;
};

class Counter : public ChangeNotifier
{
public:
    explicit Counter(Store &store, std::vector<std::string> &log) : m_store(store), m_log(log)
    {
        m_log.push_back("built");
    }
    ~Counter() override { m_log.push_back("released"); }
    void bump()
    {
        ++m_store.value;
        notifyListeners();
    }

private:
    Store &m_store;
    std::vector<std::string> &m_log;
};

TEST(ProviderTreeTest, CreatedEntriesAreBuiltOnFirstReadOnceAndReleasedWithTheTree)
{
    Store store;
    std::vector<std::string> log;
    {
        // The inner block ends the tree's life while the store and the log still stand, so the
        // release can be read from the log afterwards.
        ProviderTree tree;
        tree.addValue(store);
        tree.addCreated<Counter>([&log](ProviderTree &providers) {
            return std::make_unique<Counter>(providers.read<Store>(), log);
        });
        // Registering the factory must not run it.
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(&tree.read<Store>(), &store);

        Counter &counter = tree.read<Counter>();
        EXPECT_EQ(&tree.read<Counter>(), &counter);
        EXPECT_EQ(log, std::vector<std::string>{"built"});
        EXPECT_TRUE(tree.isObservable(typeid(Counter)));
        EXPECT_FALSE(tree.isObservable(typeid(Store)));
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(log, (std::vector<std::string>{"built", "released"}));
    EXPECT_EQ(store.value, 7); // value entries are never released by the tree
}

TEST(ProviderTreeTest, ReadersOfObservableEntriesRebuildOnChange)
{
    Store store;
    std::vector<std::string> log;
    ProviderTree tree;
    tree.addCreated<Counter>([&](ProviderTree &) { return std::make_unique<Counter>(store, log); });
    QObject reader;
    int rebuilds = 0;
    tree.watch<Counter>(&reader, [&rebuilds] { ++rebuilds; });
    tree.read<Counter>().bump();
    tree.read<Counter>().bump();
    EXPECT_EQ(rebuilds, 2);
}

TEST(ProviderTreeTest, UnknownAndDuplicateEntriesAreRefused)
{
    ProviderTree tree;
    Store store;
    // For a missing type find gives null, while read throws.
    EXPECT_EQ(tree.find<Store>(), nullptr);
    EXPECT_THROW(tree.read<Store>(), StateError);
    tree.addValue(store);
    EXPECT_THROW(tree.addValue(store), StateError);
    EXPECT_EQ(tree.size(), 1);
}

} // namespace
} // namespace pellacorda
