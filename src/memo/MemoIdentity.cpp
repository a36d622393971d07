/*
 * Gives memos and groups ids that let copies of a data file be compared, and brings a file's
 * tables up to the layout those ids need. Random ids serve new rows; rows found without ids get a
 * hash of their stored values, so equal rows in two copies come out equal without any exchange
 * between them. The schema steps check what exists before adding to it and can therefore be
 * repeated on the same file. Columns come before the indexes and statements that name them, and a
 * NULL id is what marks a row as still to be identified.
 */
#include "MemoIdentity.h"

#include "Database.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"
#include "TableInfo.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTimeZone>
#include <array>

namespace {

// No column is declared unique, so the table itself does not refuse a version stored twice.
const char* const kVersionsTable =
    "CREATE TABLE IF NOT EXISTS \"版本\" (\"身份\" TEXT, \"版本\" TEXT, \"改于\" TEXT, \"电脑\" TEXT, "
    "\"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, \"分组\" INTEGER, \"删除\" INTEGER)";
// A memo's versions in time order, each version's id beside it: a merge compares two copies'
// versions from this index alone.
const char* const kVersionsIndex =
    "CREATE INDEX IF NOT EXISTS \"版本_身份\" ON \"版本\" (\"身份\", \"改于\", \"版本\")";
// Being partial, the index serves only queries whose condition implies a mark of 1.
const char* const kChangedOnBothIndex = "CREATE INDEX IF NOT EXISTS \"Quorrin_两边改过\" ON \"Quorrin\" "
                                        "(\"两边改过\") WHERE \"两边改过\" = 1";
// The memos by identity, their current version beside it: a merge or a reload compares two copies
// from this index alone, never reading a memo's content.
const char* const kIdentityIndex =
    "CREATE INDEX IF NOT EXISTS \"Quorrin_身份\" ON \"Quorrin\" (\"身份\", \"版本\")";

// One value as the derivation hashes it: its kind, then its bytes, so that NULL, 1 and '1' differ.
void addValue(QCryptographicHash& hash, const FieldValue& value)
{
    if (value.isNull()) {
        hash.addData(QByteArrayView("n", 1));
        return;
    }
    // The length before the bytes keeps neighbouring values apart: "ab" then "c" hashes as
    // t2:abt1:c, while "a" then "bc" hashes as t1:at2:bc.
    const QByteArray bytes = value.isText() ? value.utf8() : value.toString().toUtf8();
    const char kind = value.isText() ? 't' : value.isInt() ? 'i' : 'd';
    hash.addData(QByteArrayView(&kind, 1));
    hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
}

// The prefix separates identity from version, which are otherwise made from the same input.
// Prefixes, field order and encoding must stay as they are: ids already stored in one copy would
// no longer match those derived later in another.
QString derived(const char* prefix, qint64 rowid, const FieldValue& date, const FieldValue& title,
                const FieldValue& content, const FieldValue& group)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray(prefix));
    hash.addData(QByteArray::number(rowid) + '\0');
    for (const FieldValue* value : {&date, &title, &content, &group})
        addValue(hash, *value);
    // Half of the 64 digits of SHA-256 are kept, which gives the same length as a random id.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

// Gives the memo with rowid the ids derived from its four fields, which fields holds from column
// first on: through give, a statement of kGiveDerived.
const QString kGiveDerived =
    QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"身份\" = coalesce(\"身份\", ?1), "
                   "\"版本\" = coalesce(\"版本\", ?2) WHERE rowid = ?3");

// The four fields must stand in fields as date, title, content, group; first is 1 when a rowid
// precedes them and 0 when none does. An id the memo already has survives through coalesce, so a
// row lacking only its version keeps its identity. Time and computer are not touched.
void giveDerived(Statement& give, qint64 rowid, const Statement& fields, int first)
{
    const FieldValue date = fields.columnValue(first);
    const FieldValue title = fields.columnValue(first + 1);
    const FieldValue content = fields.columnValue(first + 2);
    const FieldValue group = fields.columnValue(first + 3);
    give.reset();
    give.bindText(1, MemoIdentity::derivedIdentity(rowid, date, title, content, group));
    give.bindText(2, MemoIdentity::derivedVersion(rowid, date, title, content, group));
    give.bindInt(3, rowid);
    give.run();
}

// The versions' index of a file written before it held the version ids is made again, once.
void widenVersionsIndex(Database& db)
{
    QStringList columns;
    {
        // An index that does not exist yields no rows, which leaves columns empty. The block ends
        // this statement before the DROP below, as SQLite will not drop an index while a read is
        // pending.
        Statement info(db, QStringLiteral("PRAGMA index_info(\"版本_身份\")"));
        while (info.step())
            columns << info.columnText(2);
    }
    // Any other set or order of columns counts as the older index. A missing one needs no drop and
    // is simply created.
    if (!columns.isEmpty() &&
        columns != QStringList{QStringLiteral("身份"), QStringLiteral("改于"), QStringLiteral("版本")})
        db.exec("DROP INDEX \"版本_身份\"");
    db.exec(kVersionsIndex);
}

} // namespace

const QStringList& MemoIdentity::columns()
{
    static const QStringList names{identity, version, madeAt, computer};
    return names;
}

QString MemoIdentity::newId()
{
    std::array<quint32, 4> words{};
    // Four words of 32 bits make 16 bytes, hence 32 hex digits. The system generator needs no
    // seeding, so two computers do not repeat each other's sequence.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words.data()), int(sizeof(words))).toHex());
}

QString MemoIdentity::derivedIdentity(qint64 rowid, const FieldValue& date, const FieldValue& title,
                                      const FieldValue& content, const FieldValue& group)
{
    return derived("quorrin memo identity", rowid, date, title, content, group);
}

QString MemoIdentity::derivedVersion(qint64 rowid, const FieldValue& date, const FieldValue& title,
                                     const FieldValue& content, const FieldValue& group)
{
    return derived("quorrin memo version", rowid, date, title, content, group);
}

// The rowid is left out, so a group gets the same identity wherever its row stands in either copy.
QString MemoIdentity::derivedGroupIdentity(const FieldValue& number, const FieldValue& name)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray("quorrin group identity"));
    addValue(hash, number);
    addValue(hash, name);
    return QString::fromLatin1(hash.result().toHex().left(32));
}

QString MemoIdentity::timeText(const QDateTime& time)
{
    // Fixed width and a single time zone make text order equal time order, which the versions'
    // index relies on. For example 23:30:00.5 at UTC+2 is stored with the time 21:30:00.500Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime MemoIdentity::timeOf(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text that is no time, such as an empty one, gives an invalid QDateTime, so callers must test
    // for it.
    return time.isValid() ? time.toUTC() : QDateTime();
}

bool MemoIdentity::hasColumns(Database& db, const QString& table)
{
    const QStringList existing = TableInfo::columns(db, table);
    for (const QString& name : columns())
        if (!existing.contains(name, Qt::CaseInsensitive))
            return false;
    return true;
}

bool MemoIdentity::present(Database& db)
{
    // The trash and the indexes are not looked at, so true does not mean that ensureColumns has
    // nothing left to do.
    return hasColumns(db, Schema::memoTable) && TableInfo::exists(db, Schema::versionsTable);
}

// Existing rows read NULL in an added column, the state the later searches for memos without ids
// look for. SQLite adds such a column without rewriting the rows, so the cost does not grow with
// the table.
void MemoIdentity::addMissingColumns(Database& db, const QString& table)
{
    const QStringList existing = TableInfo::columns(db, table);
    for (const QString& name : columns())
        if (!existing.contains(name, Qt::CaseInsensitive))
            db.exec((QStringLiteral("ALTER TABLE ") + SqlName::quoted(table) +
                     QStringLiteral(" ADD COLUMN ") + SqlName::quoted(name) + QStringLiteral(" TEXT"))
                        .toUtf8()
                        .constData());
}

// Lets ids follow a memo or group whose other values trade rows. The columns must not be empty,
// and the two updates belong in one transaction of the caller's: stopping between them would leave
// both rows with the same ids.
void MemoIdentity::swapKept(Database& db, const QString& table, const QStringList& columns, qint64 first,
                            qint64 second)
{
    QStringList names;
    for (const QString& column : columns)
        names << SqlName::quoted(column);
    Statement read(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                           .arg(names.join(QStringLiteral(", ")), SqlName::quoted(table)));
    const auto valuesOf = [&](qint64 rowid) {
        read.reset();
        read.bindInt(1, rowid);
        std::vector<FieldValue> values;
        if (read.step())
            for (int i = 0; i < int(columns.size()); ++i)
                values.push_back(read.columnValue(i));
        return values;
    };
    // Both rows are read before either is written, as the first update overwrites values the
    // second needs. If either row is missing, nothing changes.
    const std::vector<FieldValue> a = valuesOf(first);
    const std::vector<FieldValue> b = valuesOf(second);
    if (a.empty() || b.empty())
        return;
    QStringList assignments;
    for (const QString& name : names)
        assignments << name + QStringLiteral(" = ?");
    Statement write(db, QStringLiteral("UPDATE OR ABORT %1 SET %2 WHERE rowid = ?")
                            .arg(SqlName::quoted(table), assignments.join(QStringLiteral(", "))));
    // Each row is paired with the other's values. With four columns the values take parameters 1
    // to 4 and the rowid takes 5.
    for (const auto& [rowid, values] : {std::pair{first, &b}, std::pair{second, &a}}) {
        write.reset();
        int i = 1;
        for (const FieldValue& value : *values)
            write.bindValue(i++, value);
        write.bindInt(i, rowid);
        write.run();
    }
}

void MemoIdentity::ensureTrashColumns(Database& db)
{
    // Unlike the versions table, a missing trash is not created here.
    if (TableInfo::exists(db, Schema::trashTable))
        addMissingColumns(db, Schema::trashTable);
}

void MemoIdentity::identifyOldMemos(Database& db)
{
    Statement old(db, QStringLiteral("SELECT rowid, \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" "
                                     "WHERE \"身份\" IS NULL OR \"版本\" IS NULL"));
    Statement give(db, kGiveDerived);
    // A memo given its ids no longer meets the condition of the query being stepped, and coalesce
    // would leave it unchanged if it came up again.
    while (old.step())
        giveDerived(give, old.columnInt(0), old, 1);
}

void MemoIdentity::ensureGroups(Database& db)
{
    if (!TableInfo::exists(db, Schema::groupTable))
        return;
    const QStringList existing = TableInfo::columns(db, Schema::groupTable);
    for (const QString& name : {identity, madeAt})
        if (!existing.contains(name, Qt::CaseInsensitive))
            db.exec((QStringLiteral("ALTER TABLE \"分组\" ADD COLUMN ") + SqlName::quoted(name) +
                     QStringLiteral(" TEXT"))
                        .toUtf8()
                        .constData());
    // Prepared only now because both statements name a column the loop above may just have added.
    // The name time stays NULL, since nothing stored tells when an old group was named.
    Statement old(db, QStringLiteral("SELECT rowid, \"fz\", \"分组\" FROM \"分组\" WHERE \"身份\" IS NULL"));
    Statement give(db, QStringLiteral("UPDATE OR ABORT \"分组\" SET \"身份\" = ?1 WHERE rowid = ?2"));
    while (old.step()) {
        give.reset();
        give.bindText(1, derivedGroupIdentity(old.columnValue(1), old.columnValue(2)));
        give.bindInt(2, old.columnInt(0));
        give.run();
    }
}

void MemoIdentity::ensureColumns(Database& db)
{
    // The trash is tested too, as it may lack the columns while the memo table has them.
    if (present(db) && (!TableInfo::exists(db, Schema::trashTable) || hasColumns(db, Schema::trashTable)))
        return;
    addMissingColumns(db, Schema::memoTable);
    ensureTrashColumns(db);
    db.exec(kVersionsTable);
    // An index of this name with fewer columns is kept as it is here; only ensure replaces it.
    db.exec(kVersionsIndex);
}

// Must run while the row still holds its old values, since the ids are hashed from them;
// MemoHistory calls it before a change or delete is carried out. A missing row, or one with both
// ids, is left alone.
void MemoIdentity::identify(Database& db, qint64 rowid)
{
    Statement row(db, QStringLiteral("SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" "
                                     "WHERE rowid = ?1 AND (\"身份\" IS NULL OR \"版本\" IS NULL)"));
    row.bindInt(1, rowid);
    if (!row.step())
        return;
    Statement give(db, kGiveDerived);
    giveDerived(give, rowid, row, 0);
}

void MemoIdentity::ensureChangedOnBoth(Database& db)
{
    if (!TableInfo::hasColumn(db, Schema::memoTable, changedOnBoth))
        db.exec("ALTER TABLE \"Quorrin\" ADD COLUMN \"两边改过\" INTEGER");
    // The marked memos alone, so the window finds them at every open without reading past every
    // content to the column at the end of each row.
    db.exec(kChangedOnBothIndex);
}

void MemoIdentity::ensure(Database& db, bool identifyMemos)
{
    if (!TableInfo::exists(db, Schema::memoTable))
        return;
    // The steps after this one build on its columns and versions table. Groups get their ids even
    // when identifyMemos is false.
    ensureColumns(db);
    widenVersionsIndex(db);
    ensureChangedOnBoth(db);
    ensureGroups(db);
    // Made first, so that the search for memos without ids reads the index, not every content.
    db.exec(kIdentityIndex);
    if (!identifyMemos)
        return;
    // One match is enough to decide, so a file whose memos all have ids is spared the full pass
    // and its update statement.
    Statement unnamed(db,
                      QStringLiteral("SELECT 1 FROM \"Quorrin\" WHERE \"身份\" IS NULL OR \"版本\" IS NULL "
                                     "LIMIT 1"));
    if (unnamed.step())
        identifyOldMemos(db);
}
