#pragma once

#include "Connection.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "TableView.h"

#include <memory>

// An in-memory memo table and the memo view over it, as the main window makes it. The caller
// fills the table and opens the view.
struct MemoViewFixture {
    Connection connection;
    std::unique_ptr<TableView> view;

    MemoViewFixture()
    {
        connection.open(QStringLiteral(":memory:"), QByteArray(kDataFileKey));
        connection.database().exec("CREATE TABLE \"Quorrin\" (\"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, "
                                   "\"分组\" INTEGER, \"筛选\" INTEGER DEFAULT 0)");
        view = std::make_unique<TableView>(QStringLiteral("ADOTable_qrn"), connection, DataFile::memoTable,
                                           DataFile::memoFields());
    }
};
