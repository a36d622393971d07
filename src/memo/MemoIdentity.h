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
// file from elsewhere gets ids derived from its rowid and its four fields the first time the
// program writes the file, so two copies of such a file that parted before either was written
// give each memo the same identity and version.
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
    // Adds what is missing of the columns (memo table, and the trash when it exists), the versions
    // table and its index, the memo table's changedOnBoth, and the group table's identity and
    // madeAt (the time its name was set); gives every memo and every group without an identity its
    // derived ids. Runs in the
    // caller's write transaction. It reads the whole memo table once, so a connection runs it
    // before its first write, not before each.
    static void ensure(Database& db);
    // The columns the trash gains, added when it has not (it is made without them by older files).
    static void ensureTrashColumns(Database& db);

private:
    static void addMissingColumns(Database& db, const QString& table);
    static void identifyOldMemos(Database& db);
    static void ensureGroups(Database& db);
};
