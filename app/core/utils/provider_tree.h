#pragma once

#include "core/domain/errors.h"
#include "core/utils/change_notifier.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace pellacorda {

// The typed registry through which every screen reaches the shared objects. A value entry
// publishes an object that already exists; a created entry builds its object the first time it is
// read and owns it until the tree is destroyed. Readers of observable entries rebuild when the
// object announces a change.
class ProviderTree
{
public:
    ProviderTree() = default;
    ProviderTree(const ProviderTree &) = delete;
    ProviderTree &operator=(const ProviderTree &) = delete;
    ~ProviderTree();

    template <class T> void addValue(T &object)
    {
        add(typeid(T), std::is_base_of_v<ChangeNotifier, T>, [&object](ProviderTree &) {
            return Instance{&object, {}};
        });
    }

    template <class T> void addCreated(std::function<std::unique_ptr<T>(ProviderTree &)> create)
    {
        add(typeid(T), std::is_base_of_v<ChangeNotifier, T>, [create](ProviderTree &tree) {
            std::shared_ptr<T> owned = create(tree);
            T *object = owned.get();
            return Instance{object, std::shared_ptr<void>(std::move(owned))};
        });
    }

    // The object of an entry, built now when it is a created entry read for the first time.
    template <class T> T &read()
    {
        T *object = find<T>();
        if (!object)
            throw StateError(QStringLiteral("Nenhum objeto compartilhado do tipo %1.")
                                 .arg(QString::fromLatin1(typeid(T).name())));
        return *object;
    }

    // As `read`, or nothing when the tree has no such entry.
    template <class T> T *find() { return static_cast<T *>(objectOf(typeid(T))); }

    // Calls `rebuild` (in `reader`'s context) whenever the observable object announces a change.
    template <class T> QMetaObject::Connection watch(QObject *reader, std::function<void()> rebuild)
    {
        static_assert(std::is_base_of_v<ChangeNotifier, T>, "only observable entries notify");
        return QObject::connect(&read<T>(), &ChangeNotifier::changed, reader, std::move(rebuild));
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isObservable(const std::type_info &type) const;

private:
    struct Instance
    {
        void *object = nullptr;
        std::shared_ptr<void> owned; // empty for value entries
    };
    struct Entry
    {
        std::type_index type;
        bool observable;
        std::function<Instance(ProviderTree &)> make;
        void *object; // none until a created entry is first read
    };

    void
    add(const std::type_info &type, bool observable, std::function<Instance(ProviderTree &)> make);
    void *objectOf(const std::type_info &type);

    std::vector<Entry> m_entries;
    std::vector<std::shared_ptr<void>> m_createdInOrder; // owned objects, released newest first
};

} // namespace pellacorda
