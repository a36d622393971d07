#pragma once

#include "FieldValue.h"

#include <QDateTime>
#include <QString>
#include <vector>

class Database;

// A memo's earlier versions and its deletion marks, in the table "版本" beside the memos (see
// MemoIdentity for the ids and times). Every function runs in the caller's transaction.
class MemoVersions {
public:
    // Every version made within recentDays days is kept; of older ones, the newest of each day
    // until keptDays days.
    static constexpr int recentDays = 30;
    static constexpr int keptDays = 365;

    struct Version {
        QString identity;
        QString id;
        QDateTime madeAt; // invalid when not known
        QString computer;
        FieldValue date;
        FieldValue title;
        FieldValue content;
        FieldValue group;
        bool deletion = false;
    };

    // Copies the memo with rowid as it is stored into the versions, unless it has no identity.
    static void keepCurrent(Database& db, qint64 rowid);
    // Gives the memo with rowid a new version id, made at now by computer; a new memo (newMemo)
    // gets a new identity too, whatever it was given before.
    static void stampNew(Database& db, qint64 rowid, const QDateTime& now, const QString& computer,
                         bool newMemo = false);
    // The deletion of the memo with identity at now by computer.
    static void markDeleted(Database& db, const QString& identity, const QDateTime& now,
                            const QString& computer);
    // The memo's versions and deletion marks, newest first (those of unknown time last).
    static std::vector<Version> of(Database& db, const QString& identity);
    // Removes what the keeping rule no longer keeps at now; returns how many went.
    static int prune(Database& db, const QDateTime& now);
    // True when the versions table exists.
    static bool exist(Database& db);
};
