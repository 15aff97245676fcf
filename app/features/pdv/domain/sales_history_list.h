#pragma once

#include "features/pdv/domain/sale.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellacorda {

// The sales a history filter found, newest first, of which only those a screen reads are built:
// the first page comes built, every other page is read from the store the first time one of its
// sales is asked for. A year of sales costs its count until it is scrolled through. Copies share
// the pages read so far.
class SalesHistoryList
{
public:
    static constexpr qsizetype pageSize = 32;
    // The sales at positions [start, start + count) of the list, in order.
    using PageReader = std::function<QList<Sale>(qsizetype start, qsizetype count)>;
    // Told of every page read after the first, before its sales are handed out.
    using PageObserver = std::function<void(const QList<Sale> &page)>;

    SalesHistoryList();
    // Every sale built already.
    explicit SalesHistoryList(const QList<Sale> &sales);
    SalesHistoryList(qsizetype size, QList<Sale> firstPage, PageReader reader);

    qsizetype size() const { return m_state->size; }
    bool isEmpty() const { return m_state->size == 0; }
    // None when its page could not be read (a damaged row; painting cannot report it).
    const Sale *at(qsizetype index) const;
    // Every sale, read now; failures of the store reach the caller.
    QList<Sale> toList() const;
    // The sales built so far, in order.
    QList<Sale> built() const;
    // The built copy of the sale `id`, if any.
    const Sale *findBuilt(const QString &id) const;
    // Puts `sale` in place of the built copy with its id (a cancellation shown at once).
    void replace(const Sale &sale);
    void setPageObserver(PageObserver observer) { m_state->observer = std::move(observer); }
    // Whether both are copies of one list.
    bool isSameList(const SalesHistoryList &other) const { return m_state == other.m_state; }

private:
    using Page = QList<std::optional<Sale>>;
    struct State
    {
        qsizetype size = 0;
        PageReader reader;
        PageObserver observer;
        std::vector<std::unique_ptr<Page>> pages;
    };
    const Page &pageOf(qsizetype index) const;
    Page readPage(qsizetype page) const;

    std::shared_ptr<State> m_state;
};

} // namespace pellacorda
