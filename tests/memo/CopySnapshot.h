/*
 * Reads a memo database file into plain values that a test can compare. snapshot collects what two
 * copies should share, with group numbers resolved to identities or names, while dump keeps the
 * raw rows, so a renumbered group shows up there. Both open the file by path with the fixture's
 * key.
 */
#pragma once

#include "DataFixture.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace fixture {

// What two copies must agree on after a merge, a memo's group named by the group's identity
// (the numbers of a group added on both sides differ between the copies).
struct CopySnapshot {
    QMap<QString, QString> memos;  // identity → fields, group, version, mark
    QSet<QString> versions;        // every version row
    QMap<QString, QString> groups; // identity → name
    QStringList trash;             // titles, sorted
    QStringList shown;             // title|content|group name|mark, sorted
    // Rows with the same identity collapse to one entry in the containers above; the counts still
    // reveal them, since operator== compares these too.
    int memoRows = 0;
    int versionRows = 0;
    int groupRows = 0;
    bool operator==(const CopySnapshot&) const = default;
};

inline CopySnapshot snapshot(const QString& path)
{
    Database db(path, key());
    CopySnapshot s;
    QHash<qint64, QString> groupId;
    QHash<qint64, QString> groupName;
    {
        // Groups come first because the memo and version rows below hold only a group's number and
        // need these lookups.
        Statement select(db, "SELECT \"fz\", \"分组\", \"身份\" FROM \"分组\"");
        while (select.step()) {
            groupId.insert(select.columnInt(0), select.columnText(2));
            groupName.insert(select.columnInt(0), select.columnText(1));
            s.groups.insert(select.columnText(2), select.columnText(1));
            ++s.groupRows;
        }
    }
    {
        Statement select(db, "SELECT \"身份\", \"版本\", \"日期\", \"标题\", \"内容\", \"分组\", "
                             "coalesce(\"两边改过\", 0) FROM \"Quorrin\"");
        while (select.step()) {
            const qint64 group = select.columnInt(5);
            // A group numbered 7 in one copy and 9 in the other gives the same text here if its
            // identity matches. A number with no group gives an empty field.
            s.memos.insert(select.columnText(0),
                           QStringList{select.columnText(2), select.columnText(3), select.columnText(4),
                                       groupId.value(group), select.columnText(1), select.columnText(6)}
                               .join('|'));
            s.shown << QStringList{select.columnText(3), select.columnText(4), groupName.value(group),
                                   select.columnText(6)}
                           .join('|');
            ++s.memoRows;
        }
        s.shown.sort();
    }
    {
        Statement select(db, "SELECT \"身份\", \"版本\", \"改于\", \"日期\", \"标题\", \"内容\", \"分组\", "
                             "\"删除\" FROM \"版本\"");
        while (select.step()) {
            // The whole row is the set's element, so versions that differ in one field stay
            // separate.
            s.versions.insert(QStringList{select.columnText(0), select.columnText(1), select.columnText(2),
                                          select.columnText(3), select.columnText(4), select.columnText(5),
                                          select.isNull(6) ? QString() : groupId.value(select.columnInt(6)),
                                          select.columnText(7)}
                                  .join('|'));
            ++s.versionRows;
        }
    }
    // Selecting from a missing table would fail, so its existence is checked first; a copy without
    // the table compares equal to one whose trash is empty.
    Statement hasTrash(db, "SELECT 1 FROM sqlite_master WHERE name = '回收站'");
    if (hasTrash.step()) {
        Statement trash(db, "SELECT \"标题\" FROM \"回收站\"");
        while (trash.step())
            s.trash << trash.columnText(0);
    }
    // The select has no ORDER BY, so sorting keeps row order out of the comparison.
    s.trash.sort();
    return s;
}

// Every row of every table, and the engine's verdict on the file.
inline QStringList dump(const QString& path)
{
    Database db(path, key());
    QStringList lines;
    // SQLite answers with the single row "ok" for a sound file, otherwise with a row per problem
    // found.
    Statement check(db, "PRAGMA integrity_check");
    while (check.step())
        lines << check.columnText(0);
    Statement tables(db, "SELECT name, sql FROM sqlite_master ORDER BY name");
    while (tables.step()) {
        lines << tables.columnText(1);
        // Indexes are listed in sqlite_master too, but have no rows of their own to select; their
        // definition alone is kept.
        if (tables.columnText(1).startsWith("CREATE TABLE")) {
            Statement rows(db,
                           QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tables.columnText(0)));
            while (rows.step()) {
                QStringList row;
                // NULL is spelled out so that it differs from an empty text.
                for (int i = 0; i < rows.columnCount(); ++i)
                    row << (rows.isNull(i) ? QStringLiteral("NULL") : rows.columnText(i));
                lines << row.join('|');
            }
        }
    }
    return lines;
}

} // namespace fixture
