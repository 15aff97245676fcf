#pragma once

#include "features/pdv/domain/sales_history_reader.h"

#include <memory>

namespace pellacorda {

class BackgroundReader;
class DatabaseService;

// The sales history's reads of the `sale` table: each query's count and first page on a worker
// through the `created_date` index, newest first (ties: the later stored first), and the later
// pages on the UI thread's connection as they are shown. A search goes over a compact index of
// every sale's searched texts, built at the first search and brought up to date at each.
class SqliteSalesHistoryReader : public SalesHistoryReader
{
public:
    SqliteSalesHistoryReader(DatabaseService &database, BackgroundReader &reader);
    ~SqliteSalesHistoryReader() override;

    QCoro::Task<SalesHistoryList> find(SalesHistoryQuery query) override;
    bool searchIsPrepared() const override;
    QCoro::Task<> readEverySale(SalePageTaker take) override;

private:
    struct Search;

    DatabaseService &m_database;
    BackgroundReader &m_reader;
    std::shared_ptr<Search> m_search; // shared with the reads under way
};

} // namespace pellacorda
