#pragma once

#include "FieldValue.h"

#include <QString>
#include <vector>

class Database;

// What a table keeps beside its rows, written in the same transaction as each write of a view on
// it, so that a row and what is kept of it never part: a throw from any of these rolls the write
// back. A row is named by its rowid.
class RowKeeper {
public:
    virtual ~RowKeeper() = default;
    // After a row was added.
    virtual void inserted(Database& db, qint64 rowid) = 0;
    // Before a row's columns names[i] are set to values[i].
    virtual void changing(Database& db, qint64 rowid, const std::vector<QString>& names,
                          const std::vector<FieldValue>& values) = 0;
    // After two rows exchanged their values (a change of their stored order, no change of either):
    // what is kept beside them goes with the values.
    virtual void exchanged(Database& db, qint64 first, qint64 second) = 0;
    // Before a row is deleted, and before anything else its delete keeps of it.
    virtual void removing(Database& db, qint64 rowid) = 0;
};
