#pragma once

#include "RowKeeper.h"

#include <QDateTime>
#include <functional>

// Keeps the group table's identities and name times on every write of a group view: a new group
// gets a random identity and the time, and a post that changes a group's name stamps the time
// (MemoIdentity's columns 身份 and 改于 of the group table), so that a merge of two copies
// (MemoMerge) knows which name was set later. The first such write on a connection adds what a
// file from elsewhere lacks (MemoIdentity::ensure).
class GroupHistory : public RowKeeper {
public:
    // The time the names are stamped with; a test sets its own.
    std::function<QDateTime()> now = [] {
        return QDateTime::currentDateTimeUtc();
    };

    void inserted(Database& db, qint64 rowid) override;
    void changing(Database& db, qint64 rowid, const std::vector<QString>& names,
                  const std::vector<FieldValue>& values) override;
    void exchanged(Database& db, qint64 first, qint64 second) override;
    void removing(Database& db, qint64 rowid) override;

private:
    void ready(Database& db);
    // The connection whose file has been made ready.
    const Database* m_ready = nullptr;
};
