/*
 * Registers shared objects by C++ type and builds created ones on first read. add stores a factory
 * under a type not yet registered; objectOf finds the entry, runs the factory if there is no
 * pointer yet, and keeps the pointer for later reads.
 */
#include "core/utils/provider_tree.h"

namespace pellacorda {

ProviderTree::~ProviderTree()
{
    // Objects built later may rely on those built before them.
    while (!m_createdInOrder.empty())
        m_createdInOrder.pop_back();
}

void ProviderTree::add(const std::type_info &type,
                       bool observable,
                       std::function<Instance(ProviderTree &)> make)
{
    for (const Entry &entry : m_entries) {
        if (entry.type == std::type_index(type))
            throw StateError(QStringLiteral("O objeto compartilhado %1 já foi registrado.")
                                 .arg(QString::fromLatin1(type.name())));
    }
    m_entries.push_back(Entry{std::type_index(type), observable, std::move(make), nullptr});
}

void *ProviderTree::objectOf(const std::type_info &type)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].type != std::type_index(type))
            continue;
        // A factory that adds entries can reallocate m_entries, so no reference to an entry is
        // held across this call.
        if (!m_entries[i].object) {
            // Building may read other entries, which is why the entry is found by index again.
            Instance built = m_entries[i].make(*this);
            // Stored after the factory returns: if A's factory reads B for the first time, B is
            // pushed before A, and the destructor releases A while B still exists.
            if (built.owned)
                m_createdInOrder.push_back(std::move(built.owned));
            m_entries[i].object = built.object;
        }
        return m_entries[i].object;
    }
    return nullptr;
}

bool ProviderTree::isObservable(const std::type_info &type) const
{
    for (const Entry &entry : m_entries) {
        if (entry.type == std::type_index(type))
            return entry.observable;
    }
    return false;
}

} // namespace pellacorda
