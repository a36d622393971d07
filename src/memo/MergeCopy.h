#pragma once

#include "FieldValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class Database;
class Statement;

// What a merge compares of one copy of a data file: its memos, versions and deletion marks by
// identity, and its groups; all of them at once, or the memos of some identities only (those two
// copies differ in, MergeIndex). A copy never written since identities came (or rows another
// program added without them) is given the ids MemoIdentity would derive, here in memory only:
// the file is only read.
class MergeCopy {
public:
    struct Memo {
        qint64 rowid = 0;
        QString identity;
        QString version;
        QString madeAt; // as stored: UTC ISO text, empty when not known
        QString computer;
        FieldValue date;
        FieldValue title;
        FieldValue content;
        FieldValue group;
        bool changedOnBoth = false;
    };
    struct Version {
        QString identity;
        QString id;
        QString madeAt;
        QString computer;
        FieldValue date;
        FieldValue title;
        FieldValue content;
        FieldValue group;
        bool deletion = false;
    };
    struct Group {
        qint64 rowid = 0;
        FieldValue number;
        QString name;
        QString identity;
        QString madeAt;
    };

    enum class Read {
        Whole,      // the copy merged in: all it holds
        Identities, // the file merged into: its memos' identity columns only, no fields
    };
    // Reads db in one read transaction of its own, or, for Identities, in the caller's.
    explicit MergeCopy(Database& db, Read read = Read::Whole);
    // Only the memos, versions and marks of identities, in the caller's transaction; no groups.
    // Every memo of db has its ids (MergeIndex found none without).
    MergeCopy(Database& db, Read read, const std::vector<QString>& identities);

    // Throws DataError, its first line Chinese, when db lacks a table every data file has.
    static void checkTables(Database& db);
    // The groups by number, then stored order, a second row of one identity left out.
    static std::vector<Group> readGroups(Database& db);

    // The memos in stored order; a second row of one identity (copied by another program) is left
    // out, so the first one stands for it.
    std::vector<Memo> memos;
    QHash<QString, qsizetype> memoOf; // identity → index in memos
    std::vector<Version> versions;
    QHash<QString, QSet<QString>> versionIds;          // identity → ids of its versions and marks
    QHash<QString, std::vector<qsizetype>> versionsOf; // identity → indexes in versions
    QHash<QString, qsizetype> newestMark;              // identity → index in versions of its newest mark
    std::vector<Group> groups;                         // by number, then stored order

    // Head of a memo: its current version, or for a memo deleted here its newest mark; empty when
    // the copy knows nothing of identity.
    QString head(const QString& identity) const;
    // Whether the copy has seen version id of the memo: its current one or one of its versions.
    bool seen(const QString& identity, const QString& id) const;
    const Memo* memo(const QString& identity) const;
    const Version* mark(const QString& identity) const;

    // Whether a is newer than b by the merge's order: the later time (empty oldest), then the
    // larger id, so that both orders of a merge agree.
    static bool newer(const QString& madeA, const QString& idA, const QString& madeB, const QString& idB);

private:
    void readMemos(Database& db, bool fields);
    void readVersions(Database& db, bool fields);
    void addMemo(const Statement& row);
    void addVersion(const Statement& row);
};
