#pragma once

#include "FieldValue.h"

#include <QString>
#include <vector>

class Database;

// The ids a rewrite owes the memos of a file from elsewhere. A memo's derived ids are made from its
// rowid, and a rewrite (an export into a fresh copy) numbers the rows anew: the memos without ids
// are read from the file before it, in rowid order, and their ids, derived from the old numbers, are
// written into the copy's rows at the same places, which the export keeps in the same order. The
// file itself is only read, so a rewrite that fails leaves it as it was.
class CopyIdentities {
public:
    // Reads what source (the file to be rewritten) owes: nothing when every memo has its ids.
    explicit CopyIdentities(Database& source);

    bool empty() const { return m_owed.empty(); }
    // Writes the ids into copy (the rewritten file, opened on its own), with the columns, the
    // versions table and the memos' index by identity, in one transaction. Throws DataError when
    // the copy's rows are not the source's. The copy is compacted again after.
    void writeInto(Database& copy) const;

private:
    struct Owed {
        qint64 position; // among all the source's rows, in rowid order
        QString identity;
        QString version;
    };
    qint64 m_rows = 0;
    std::vector<Owed> m_owed;
};
