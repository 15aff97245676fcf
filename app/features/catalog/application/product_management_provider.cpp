#include "features/catalog/application/product_management_provider.h"

#include "core/domain/errors.h"
#include "features/catalog/application/catalog_provider.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace pellacorda {

ProductManagementProvider::ProductManagementProvider(CatalogProvider &catalog, QObject *parent)
    : ChangeNotifier(parent), m_catalog(catalog)
{
}

QCoro::Task<> ProductManagementProvider::reload()
{
    if (m_disposed)
        co_return;
    const int generation = ++m_loadGeneration;
    // The screen may delete this provider while a reload waits: every resumption asks this
    // first, before it touches any member.
    const auto stillWanted = [self = QPointer(this), generation] {
        return self && self->isCurrent(generation);
    };
    m_isLoading = true;
    m_errorText.reset();
    notifyListeners();
    // A filter field starts a reload on every keystroke; yielding once lets the later ones
    // overtake this one before it queries anything.
    constexpr std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    if (!stillWanted())
        co_return;
    bool runAgain = false;
    try {
        // Named before the await: g++ 12 destroys an argument built inside a co_await twice.
        const ManagementProductQuery query{.category = m_selectedCategory,
                                           .cfopPrefix = m_cfopFilter,
                                           .isActive = m_activeFilter,
                                           .ncmPrefix = m_ncmFilter,
                                           .searchText = m_searchQuery};
        LazyProductList products = co_await m_catalog.queryManagementProducts(query);
        if (!stillWanted())
            co_return;
        const QList<CategorySetting> settings = co_await m_catalog.categorySettings();
        if (!stillWanted())
            co_return;
        if (m_selectedCategory) {
            // A category typed in another letter case takes the stored spelling; one that is
            // gone is dropped and the list loaded again without it.
            const QString wanted = m_selectedCategory->trimmed().toLower();
            const auto stored = std::find_if(settings.begin(), settings.end(), [&](const auto &s) {
                return s.name.trimmed().toLower() == wanted;
            });
            if (stored == settings.end()) {
                m_selectedCategory.reset();
                runAgain = true;
            } else {
                m_selectedCategory = stored->name;
            }
        }
        if (!runAgain) {
            QStringList names;
            for (const CategorySetting &setting : settings)
                names.append(setting.name);
            std::sort(names.begin(), names.end());
            m_products = std::move(products);
            m_categories = std::move(names);
        }
    } catch (const std::exception &error) {
        if (!stillWanted())
            co_return;
        m_products = LazyProductList();
        m_errorText =
            QStringLiteral("Não foi possível carregar os produtos: ") + displayTextOf(error);
    }
    if (runAgain) {
        co_await reload();
        co_return;
    }
    if (stillWanted()) {
        m_isLoading = false;
        notifyListeners();
    }
}

QCoro::Task<> ProductManagementProvider::search(QString text)
{
    m_searchQuery = std::move(text);
    return reload();
}

QCoro::Task<> ProductManagementProvider::selectCategory(std::optional<QString> name)
{
    m_selectedCategory = std::move(name);
    return reload();
}

QCoro::Task<> ProductManagementProvider::setCfop(QString text)
{
    m_cfopFilter = std::move(text);
    return reload();
}

QCoro::Task<> ProductManagementProvider::setNcm(QString text)
{
    m_ncmFilter = std::move(text);
    return reload();
}

QCoro::Task<> ProductManagementProvider::setActive(bool active)
{
    m_activeFilter = active;
    return reload();
}

void ProductManagementProvider::dispose()
{
    m_disposed = true;
    ++m_loadGeneration;
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace pellacorda
