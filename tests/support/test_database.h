#pragma once

// A database service over a file in a folder of its own, removed with the fixture.
#include "core/storage/database_service.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <memory>

namespace pellacorda::fixtures {

class TestDatabase
{
public:
    TestDatabase() { reopen(); }

    QString path() const { return m_folder.filePath(QStringLiteral("pellacordadesktop.db")); }
    DatabaseService &service() { return *m_service; }
    SQLite::Database &database() { return m_service->database(); }

    // Drops the connection; the next use opens the file again, as a new run of the program would.
    void reopen()
    {
        m_service.reset();
        m_service = std::make_unique<DatabaseService>(path());
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseService> m_service;
};

} // namespace pellacorda::fixtures
