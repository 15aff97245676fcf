/*
 * Serves a long sales history page by page, reading a page when one of its rows is first asked
 * for. Built pages stay in the state behind m_state, which is why const methods can fill them. at
 * and toList read what is missing, while built, findBuilt and replace touch only the pages already
 * there.
 */
#include "features/pdv/domain/sales_history_list.h"

namespace pellacorda {
namespace {

QList<std::optional<Sale>> pageOfSales(const QList<Sale> &sales)
{
    QList<std::optional<Sale>> page;
    page.reserve(sales.size());
    for (const Sale &sale : sales)
        page.append(sale);
    return page;
}

} // namespace

SalesHistoryList::SalesHistoryList() : m_state(std::make_shared<State>()) {}

// Every page is built at once, so no reader is needed.
SalesHistoryList::SalesHistoryList(const QList<Sale> &sales) : SalesHistoryList()
{
    m_state->size = sales.size();
    for (qsizetype start = 0; start < sales.size(); start += pageSize)
        m_state->pages.push_back(std::make_unique<Page>(pageOfSales(sales.mid(start, pageSize))));
}

SalesHistoryList::SalesHistoryList(qsizetype size, QList<Sale> firstPage, PageReader reader)
    : SalesHistoryList()
{
    m_state->size = size;
    m_state->reader = std::move(reader);
    // Rounds up: pageSize + 1 sales need two pages, and none need zero, hence the test before
    // front().
    m_state->pages.resize(size_t((size + pageSize - 1) / pageSize));
    if (!m_state->pages.empty())
        m_state->pages.front() = std::make_unique<Page>(pageOfSales(firstPage));
}

SalesHistoryList::Page SalesHistoryList::readPage(qsizetype page) const
{
    const qsizetype start = page * pageSize;
    // The last page asks only for the rows that remain.
    const QList<Sale> sales = m_state->reader(start, qMin(pageSize, size() - start));
    if (m_state->observer)
        m_state->observer(sales);
    return pageOfSales(sales);
}

const SalesHistoryList::Page &SalesHistoryList::pageOf(qsizetype index) const
{
    // Outside the try, so an index beyond the last page throws instead of answering nullptr.
    std::unique_ptr<Page> &page = m_state->pages.at(size_t(index / pageSize));
    if (!page) {
        try {
            page = std::make_unique<Page>(readPage(index / pageSize));
        } catch (const std::exception &) {
            // An empty page takes the place of the failed one, so its rows answer nullptr and the
            // read is not repeated on each call.
            page = std::make_unique<Page>();
        }
    }
    return *page;
}

const Sale *SalesHistoryList::at(qsizetype index) const
{
    const Page &page = pageOf(index);
    const qsizetype offset = index % pageSize;
    // A page can hold fewer rows than expected, after a failed read or when the reader returned
    // less.
    if (offset >= page.size() || !page[offset])
        return nullptr;
    return &*page[offset];
}

QList<Sale> SalesHistoryList::toList() const
{
    QList<Sale> sales;
    sales.reserve(size());
    for (size_t page = 0; page < m_state->pages.size(); ++page) {
        std::unique_ptr<Page> &built = m_state->pages[page];
        // Unlike in at, a failed read reaches the caller and the page stays unbuilt, so a later
        // call tries it again.
        if (!built)
            built = std::make_unique<Page>(readPage(qsizetype(page)));
        for (const std::optional<Sale> &sale : std::as_const(*built)) {
            if (sale)
                sales.append(*sale);
        }
    }
    return sales;
}

QList<Sale> SalesHistoryList::built() const
{
    QList<Sale> sales;
    for (const std::unique_ptr<Page> &page : m_state->pages) {
        if (!page)
            continue;
        for (const std::optional<Sale> &sale : std::as_const(*page)) {
            if (sale)
                sales.append(*sale);
        }
    }
    return sales;
}

// Null means only that no built page has the sale; it may sit in one not read yet.
const Sale *SalesHistoryList::findBuilt(const QString &id) const
{
    for (const std::unique_ptr<Page> &page : m_state->pages) {
        if (!page)
            continue;
        for (const std::optional<Sale> &sale : std::as_const(*page)) {
            if (sale && sale->id() == id)
                return &*sale;
        }
    }
    return nullptr;
}

void SalesHistoryList::replace(const Sale &sale)
{
    for (const std::unique_ptr<Page> &page : m_state->pages) {
        if (!page)
            continue;
        // Assigned in place, so the sale keeps its position and the page its length.
        for (std::optional<Sale> &listed : *page) {
            if (listed && listed->id() == sale.id())
                listed = sale;
        }
    }
}

} // namespace pellacorda
