#pragma once

#include "FieldValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

// What makes a memo the same memo in every copy of its data file: an identity, the id of its
// current version, when that version was made and by which computer, kept in four extra columns
// of the memo table and of the trash. The earlier versions live in the table "版本" (MemoVersions).
//
// Ids are 32 lowercase hexadecimal digits. A memo the program adds gets random ones. A memo of a
// file from elsewhere gets ids derived from its rowid and its four fields, so two copies of such a
// file that parted before either was written give each memo the same identity and version: when
// it is first changed or deleted, or with every other memo before anything renumbers the rows (a
// compaction, a change of key) or compares them (a merge). So the first save of a large file from
// elsewhere costs no more than a later one.
class MemoIdentity {
public:
    static inline const QString identity = QStringLiteral("身份");
    static inline const QString version = QStringLiteral("版本");
    static inline const QString madeAt = QStringLiteral("改于");
    static inline const QString computer = QStringLiteral("电脑");
    // The four, in the order they are added to a table.
    static const QStringList& columns();
    // The memo table's mark of a memo a merge found changed on both copies since they parted
    // (MemoMerge): 1 marked, NULL or 0 not.
    static inline const QString changedOnBoth = QStringLiteral("两边改过");

    // A fresh random id.
    static QString newId();
    // The ids a memo of a file from elsewhere is given, from what it holds.
    static QString derivedIdentity(qint64 rowid, const FieldValue& date, const FieldValue& title,
                                   const FieldValue& content, const FieldValue& group);
    static QString derivedVersion(qint64 rowid, const FieldValue& date, const FieldValue& title,
                                  const FieldValue& content, const FieldValue& group);
    // The identity a group without one is given, from its number and name, so that two copies of a
    // file from elsewhere agree on their groups as on their memos.
    static QString derivedGroupIdentity(const FieldValue& number, const FieldValue& name);
    // A time as the columns hold it: UTC, ISO 8601 with milliseconds ("2026-12-31T21:30:00.123Z").
    static QString timeText(const QDateTime& time);
    static QDateTime timeOf(const QString& text);

    // True when table has the four columns.
    static bool hasColumns(Database& db, const QString& table);
    // True when the memo table has the four columns and the versions table exists.
    static bool present(Database& db);
    // Adds what is missing of the columns (memo table, and the trash when it exists) and the
    // versions table with its index, in the caller's write transaction; a few statements.
    static void ensureColumns(Database& db);
    // Gives the memo with rowid its derived ids when it has none.
    static void identify(Database& db, qint64 rowid);
    // ensureColumns, the memo table's changedOnBoth and the group table's identity and madeAt
    // (the time its name was set); every memo and every group without ids gets its derived ones,
    // and the memos' index by identity is made: it reads the whole memo table, as a compaction or
    // a merge does anyway. Does nothing to a file without a memo table. The versions' index is made
    // anew when it lacks the version ids (a file written before they were in it). identifyMemos
    // false leaves the memos without ids as they are, for a caller that finds them in its own
    // reading of the index by identity (a merge, MergeIndex) and then calls it again.
    static void ensure(Database& db, bool identifyMemos = true);
    // The memo table's changedOnBoth and its index, in the caller's write transaction.
    static void ensureChangedOnBoth(Database& db);
    // Exchanges the values of columns between the rows first and second of table.
    static void swapKept(Database& db, const QString& table, const QStringList& columns, qint64 first,
                         qint64 second);
    // The columns the trash gains, added when it has not (it is made without them by older files).
    static void ensureTrashColumns(Database& db);
    // The group table's identity and madeAt, and derived ids for the groups without one (a few
    // rows: a group's first write runs it).
    static void ensureGroups(Database& db);

private:
    static void addMissingColumns(Database& db, const QString& table);
    static void identifyOldMemos(Database& db);
};
