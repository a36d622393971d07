/*
 * Loads one copy of a data file into memory for a merge. Rows go through addMemo and addVersion,
 * whether a whole table is read or only chosen identities, so both ways drop repeated rows and
 * fill the lookup tables by the same rules. Those tables hold indexes into memos and versions, not
 * pointers, because the vectors still grow during loading. Afterwards head, seen, memo and mark
 * answer from memory without touching the database.
 */
#include "MergeCopy.h"

#include "DataError.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "MemoVersions.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"
#include "TableInfo.h"

#include <QStringList>
#include <optional>

namespace {

// Both lists have four columns, so the columns behind them keep their numbers whether or not the
// fields are read.
const QString kFields = QStringLiteral("\"日期\", \"标题\", \"内容\", \"分组\"");
const QString kNoFields = QStringLiteral("NULL, NULL, NULL, NULL");

// The column when the table has it, else NULL, so one query reads files with and without it.
QString columnOrNull(const QStringList& columns, const QString& name)
{
    // SQLite matches column names without regard to case, so the lookup does too.
    return columns.contains(name, Qt::CaseInsensitive) ? SqlName::quoted(name) : QStringLiteral("NULL");
}

// The memo table's columns a merge reads, the fields (or NULLs) from column 1 on, the ids from 5.
QString memoColumns(Database& db, bool fields)
{
    // addMemo reads by position: rowid at 0, fields at 1 to 4, identity, version, time and
    // computer at 5 to 8, changedOnBoth at 9. MemoIdentity::columns() has to keep that order.
    const QStringList columns = TableInfo::columns(db, Schema::memoTable);
    QStringList extra;
    for (const QString& name : MemoIdentity::columns())
        extra << columnOrNull(columns, name);
    extra << columnOrNull(columns, MemoIdentity::changedOnBoth);
    return QStringLiteral("rowid, %1, %2")
        .arg(fields ? kFields : kNoFields, extra.join(QStringLiteral(", ")));
}

QString versionColumns(bool fields)
{
    // addVersion relies on this order: ids at 0 to 3, fields at 4 to 7, the deletion flag at 8.
    return QStringLiteral("\"身份\", \"版本\", \"改于\", \"电脑\", %1, \"删除\"")
        .arg(fields ? kFields : kNoFields);
}

} // namespace

MergeCopy::MergeCopy(Database& db, Read read)
{
    // One transaction around the three reads makes them see the same state of the file, even if
    // another program writes in between. checkTables runs before BEGIN, so its exception leaves
    // nothing to roll back.
    const bool inTransaction = read == Read::Identities;
    const bool fields = read == Read::Whole;
    checkTables(db);
    if (!inTransaction)
        db.exec("BEGIN");
    try {
        readMemos(db, fields);
        readVersions(db, fields);
        groups = readGroups(db);
    } catch (...) {
        if (!inTransaction)
            db.exec("ROLLBACK");
        throw;
    }
    if (!inTransaction)
        db.exec("COMMIT");
}

MergeCopy::MergeCopy(Database& db, Read read, const std::vector<QString>& identities)
{
    // The statements are prepared once and bound again for each identity. memos ends up in the
    // order of the identities given, and an identity listed twice adds nothing, as addMemo and
    // addVersion skip what they already hold.
    const bool fields = read == Read::Whole;
    // Each identity through the indexes by identity; its rows in stored order, as the whole read
    // meets them. The identity is compared again here, as the engine may compare it otherwise.
    Statement memo(db, QStringLiteral("SELECT %1 FROM \"Quorrin\" WHERE \"身份\" = ?1 ORDER BY rowid")
                           .arg(memoColumns(db, fields)));
    std::optional<Statement> version;
    if (MemoVersions::exist(db))
        version.emplace(db,
                        QStringLiteral("SELECT %1 FROM \"版本\" WHERE \"身份\" = ?1 AND \"版本\" IS NOT NULL "
                                       "ORDER BY rowid")
                            .arg(versionColumns(fields)));
    for (const QString& identity : identities) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        memo.reset();
        memo.bindText(1, identity);
        while (memo.step())
            if (memo.columnText(5) == identity)
                addMemo(memo);
        if (!version)
            continue;
        version->reset();
        version->bindText(1, identity);
        while (version->step())
            if (version->columnText(0) == identity)
                addVersion(*version);
    }
}

void MergeCopy::checkTables(Database& db)
{
    for (const QString& table : {Schema::memoTable, Schema::groupTable})
        if (!TableInfo::exists(db, table))
            throw DataError(QStringLiteral("无法合并：文件里没有表“%1”，它不是 Quorrin 的数据文件。\n%2")
                                .arg(table, db.path()),
                            0, db.path());
}

void MergeCopy::readMemos(Database& db, bool fields)
{
    // The file merged into has every memo identified (MemoIdentity::ensure), and what of its
    // fields a merge keeps is copied by the statements that keep it: they are not read here.
    Statement select(
        db, QStringLiteral("SELECT %1 FROM \"Quorrin\" ORDER BY rowid").arg(memoColumns(db, fields)));
    while (select.step())
        addMemo(select);
}

void MergeCopy::addMemo(const Statement& select)
{
    // Missing ids are derived from the rowid and the field values. With the fields read as NULL
    // the result would differ from that of a whole read, so a read without fields needs rows that
    // already have their ids.
    Memo m;
    m.rowid = select.columnInt(0);
    m.date = select.columnValue(1);
    m.title = select.columnValue(2);
    m.content = select.columnValue(3);
    m.group = select.columnValue(4);
    m.identity = select.isNull(5)
                     ? MemoIdentity::derivedIdentity(m.rowid, m.date, m.title, m.content, m.group)
                     : select.columnText(5);
    m.version = select.isNull(6) ? MemoIdentity::derivedVersion(m.rowid, m.date, m.title, m.content, m.group)
                                 : select.columnText(6);
    m.madeAt = select.columnText(7);
    m.computer = select.columnText(8);
    m.changedOnBoth = select.columnInt(9) != 0;
    if (memoOf.contains(m.identity))
        return;
    // The size before push_back is the index the memo is about to get.
    memoOf.insert(m.identity, qsizetype(memos.size()));
    memos.push_back(std::move(m));
}

void MergeCopy::readVersions(Database& db, bool fields)
{
    if (!MemoVersions::exist(db))
        return;
    Statement select(db, QStringLiteral("SELECT %1 FROM \"版本\" "
                                        "WHERE \"身份\" IS NOT NULL AND \"版本\" IS NOT NULL ORDER BY rowid")
                             .arg(versionColumns(fields)));
    while (select.step())
        addVersion(select);
}

void MergeCopy::addVersion(const Statement& select)
{
    Version v;
    v.identity = select.columnText(0);
    v.id = select.columnText(1);
    v.madeAt = select.columnText(2);
    v.computer = select.columnText(3);
    v.date = select.columnValue(4);
    v.title = select.columnValue(5);
    v.content = select.columnValue(6);
    v.group = select.columnValue(7);
    v.deletion = select.columnInt(8) != 0;
    // Ids are unique within one identity only; the same id under another identity is a separate
    // version. Creating the set here on first use is harmless, since an id is inserted right
    // after.
    QSet<QString>& ids = versionIds[v.identity];
    if (ids.contains(v.id))
        return;
    ids.insert(v.id);
    if (v.deletion) {
        // Marks arrive in stored order, not by time, so each is compared with the best so far.
        // After a mark from May, one from April leaves the index alone, while one from June
        // replaces it with its own coming position.
        const auto known = newestMark.constFind(v.identity);
        if (known == newestMark.constEnd() ||
            newer(v.madeAt, v.id, versions[size_t(*known)].madeAt, versions[size_t(*known)].id))
            newestMark.insert(v.identity, qsizetype(versions.size()));
    }
    versionsOf[v.identity].push_back(qsizetype(versions.size()));
    versions.push_back(std::move(v));
}

std::vector<MergeCopy::Group> MergeCopy::readGroups(Database& db)
{
    // Groups may lack the identity and time columns, which then read as NULL. The identity is
    // derived from the number and the name's stored value, so two rows equal in both count as one
    // group, and the first by number and rowid stays.
    const QStringList columns = TableInfo::columns(db, Schema::groupTable);
    Statement select(db, QStringLiteral("SELECT rowid, \"fz\", \"分组\", %1, %2 FROM \"分组\" "
                                        "ORDER BY \"fz\", rowid")
                             .arg(columnOrNull(columns, MemoIdentity::identity),
                                  columnOrNull(columns, MemoIdentity::madeAt)));
    std::vector<Group> groups;
    QSet<QString> known;
    while (select.step()) {
        Group g;
        g.rowid = select.columnInt(0);
        g.number = select.columnValue(1);
        g.name = select.columnText(2);
        g.identity = select.isNull(3) ? MemoIdentity::derivedGroupIdentity(g.number, select.columnValue(2))
                                      : select.columnText(3);
        g.madeAt = select.columnText(4);
        if (known.contains(g.identity))
            continue;
        known.insert(g.identity);
        groups.push_back(std::move(g));
    }
    return groups;
}

const MergeCopy::Memo* MergeCopy::memo(const QString& identity) const
{
    // The pointer leads into memos and holds only while that vector is not changed.
    const auto found = memoOf.constFind(identity);
    return found == memoOf.constEnd() ? nullptr : &memos[size_t(*found)];
}

const MergeCopy::Version* MergeCopy::mark(const QString& identity) const
{
    const auto found = newestMark.constFind(identity);
    return found == newestMark.constEnd() ? nullptr : &versions[size_t(*found)];
}

QString MergeCopy::head(const QString& identity) const
{
    // A stored memo wins over a mark: with current version "b" and an older mark "a", the head is
    // "b". The mark counts only when no memo row is left.
    if (const Memo* m = memo(identity))
        return m->version;
    if (const Version* v = mark(identity))
        return v->id;
    return {};
}

bool MergeCopy::seen(const QString& identity, const QString& id) const
{
    // The current version is checked apart because its id lives in the memo's row and need not be
    // among versionIds, which is filled from the versions table alone.
    if (const Memo* m = memo(identity); m && m->version == id)
        return true;
    const auto found = versionIds.constFind(identity);
    return found != versionIds.constEnd() && found->contains(id);
}

bool MergeCopy::newer(const QString& madeA, const QString& idA, const QString& madeB, const QString& idB)
{
    // Times are compared as text, which works because they share one UTC ISO form, and an empty
    // text sorts before any other. At equal times id "b" beats "a"; when both parts are equal the
    // answer is false, so nothing is newer than itself.
    if (madeA != madeB)
        return madeA > madeB;
    return idA > idB;
}
