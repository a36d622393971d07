#pragma once

#include "FieldValue.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

class Connection;
class Database;
class RowKeeper;

// Deleted memos, kept inside the data file (table "回收站", made by the first delete) for
// keepDays days, so that a delete can be undone. An entry holds the memo's date, title, content
// and group as they were stored, and the time of the delete. It is encrypted with the rest of
// the file and written nowhere else; other programs ignore the extra table, and a file without
// it simply has an empty trash.
class MemoTrash {
public:
    static constexpr int keepDays = 30;

    struct Entry {
        qint64 id = 0; // the entry's rowid: the newest entry has the highest
        FieldValue date;
        FieldValue title;
        FieldValue group;
        QString groupName; // empty when no group has the number any more
        QDateTime deletedAt;
    };
    // Called after each entry of a long operation with the count done so far; false stops it and
    // nothing of it is written.
    using Progress = std::function<bool(int done, int total)>;

    // keeper (the memo view's, when set) is told of the memos a restore puts back, which come back
    // with the identity they had.
    explicit MemoTrash(Connection& connection, RowKeeper* keeper = nullptr);

    // Copies the memo with rowid from the memo table into the trash, stamped deletedAt. Runs in the
    // caller's transaction, which deletes the memo, so the memo is in exactly one of the two.
    static void keep(Database& db, qint64 memo, const QDateTime& deletedAt);

    // Every entry, newest first.
    std::vector<Entry> entries();
    // The newest entry's id, if any.
    std::optional<qint64> newest();
    // Puts the entries back into the memo table and takes them out of the trash, in one
    // transaction. An entry whose group no longer exists goes into fallbackGroup when there is
    // one, and otherwise keeps its number. Returns the new memos' rowids, in the order of ids
    // (entries no longer in the trash left out); empty when progress stopped it.
    std::vector<qint64> restore(const std::vector<qint64>& ids, std::optional<qint64> fallbackGroup,
                                const Progress& progress = {});
    // Removes the entries for good, in one transaction; false when progress stopped it.
    bool remove(const std::vector<qint64>& ids, const Progress& progress = {});
    // Removes the entries deleted more than keepDays days before now; returns how many.
    int purge(const QDateTime& now);

    static QString timeText(const QDateTime& time);

private:
    bool tableExists();
    static void carryIdentity(Database& db, qint64 entry, qint64 memo);

    Connection& m_connection;
    RowKeeper* m_keeper;
};
