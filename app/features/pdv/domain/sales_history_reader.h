#pragma once

#include "core/utils/clock.h"
#include "features/pdv/domain/sales_history_list.h"
#include "features/pdv/domain/sales_period_filter.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace pellacorda {

// What the sales history shows: the period at `now`, and the search as typed.
struct SalesHistoryQuery
{
    SalesPeriodFilter period = SalesPeriodFilter::today;
    QString search;
    TimePoint now;
};

// The stored sales a history query finds, read without holding the window.
class SalesHistoryReader
{
public:
    virtual ~SalesHistoryReader() = default;

    // The sales created since the period's start that the search finds, newest first, with
    // their exact count and the first page built. The search: the text trimmed and lower-cased
    // is found in the sale's id, operator, customer (or "Consumidor Final"), the labels of its
    // payments' methods or its app's name, or, read as a number after one leading "#", equals
    // its display number. Failures of the store reach the caller.
    virtual QCoro::Task<SalesHistoryList> find(SalesHistoryQuery query) = 0;
    // Whether searches are answered from what an earlier one gathered; the first one gathers
    // the searched texts of every stored sale, which takes its while on an old shop's file.
    virtual bool searchIsPrepared() const = 0;

    // Every stored sale, in `SaleRepository::getAllSales`'s order, handed to `take` a page at a
    // time on a worker thread, so that only one page is held at once: `take` must touch nothing
    // of the UI thread. Failures of the store, and what `take` throws, reach the caller.
    using SalePageTaker = std::function<void(const QList<Sale> &page)>;
    virtual QCoro::Task<> readEverySale(SalePageTaker take) = 0;
};

} // namespace pellacorda
