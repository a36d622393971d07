/*
 * Brings the changes of another copy of the data file into this one, in a single transaction here,
 * while the other copy is only read. from compares the two copies' indexes and merges the
 * differing memos in batches, or reads both copies whole when no comparison is possible. Groups
 * come first in both paths, because they fill m_groupNumber, which translates the group of every
 * memo and version written later. mergeMemo then decides for each identity which side is ahead,
 * and the small write functions below it carry that out through statements prepared once per
 * merge.
 */
#include "MemoMerge.h"

#include "DataError.h"
#include "Database.h"
#include "FileIdentity.h"
#include "MemoIdentity.h"
#include "MemoTrash.h"
#include "MemoVersions.h"
#include "MergeIndex.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"
#include "WindowPlaces.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace {

// Times and computer names are empty when unknown, and are stored as NULL then.
void bindTextOrNull(Statement& statement, int index, const QString& text)
{
    if (text.isEmpty())
        statement.bindNull(index);
    else
        statement.bindText(index, text);
}

// Numbers 0 to 255 can be given out.
constexpr int kGroupNumbers = 256;

// What the user reads when the other copy cannot be read: a reason of ours already says it, an
// engine's or the system's text goes below one.
DataError readFailure(const DataError& error, const QString& path)
{
    // Messages of this program start with a Chinese character, so a first character beyond ASCII
    // means the text can be shown as it is. An English one such as "file is not a database" is put
    // below a Chinese reason and the path, with its error codes kept.
    const QString message = error.message();
    if (!message.isEmpty() && message.front().unicode() > 0x7f)
        return error;
    const QString reason =
        FileKey::isWrongKey(error)
            ? QStringLiteral("无法合并：要合并进来的文件打不开：密码不对，或者它不是 Quorrin 的数据文件。")
            : QStringLiteral("无法合并：读不出要合并进来的文件。");
    return DataError(reason + QLatin1Char('\n') + path + QLatin1Char('\n') + message, error.sqliteCode(),
                     path, error.systemError());
}

} // namespace

MemoMerge::MemoMerge(Database& db, const QString& computer)
    : m_db(db)
    , m_computer(computer)
{
}

MemoMerge::Result MemoMerge::from(const QString& otherPath, const FileKey& otherKey)
{
    // The counts and the number map belong to one merge; numbers left from another file would send
    // memos to the wrong groups.
    m_result = {};
    m_groupNumber.clear();
    // Compares the files themselves, not their paths, so a second path to the file in use is
    // caught too. When this file's identity cannot be told, the check is passed over.
    const std::optional<FileIdentity> mine = FileIdentity::of(m_db.path());
    if (mine && mine == FileIdentity::of(otherPath))
        throw DataError(
            QStringLiteral("无法合并：要合并进来的文件就是正在使用的数据文件。请选择它的另一份副本。\n") +
                otherPath,
            0, otherPath);
    // The other copy is opened read-only and only read, in one read transaction of its own.
    std::optional<Database> theirs;
    // Read before any write here, so that a file that cannot be read fails while this one is still
    // untouched.
    QList<WindowPlaces::Place> otherPlaces;
    try {
        // The optional lets the database be opened inside the try and stay open after it.
        theirs.emplace(otherPath, otherKey, Database::Mode::ReadOnly);
        SchemaCheck::check(*theirs);
        MergeCopy::checkTables(*theirs);
        otherPlaces = WindowPlaces::readAll(*theirs);
    } catch (const DataError& error) {
        throw readFailure(error, otherPath);
    }
    // The statements of this merge's writes go before the transaction they wrote in ends.
    struct Forget {
        std::array<std::unique_ptr<Statement>, size_t(Write::Count)>& statements;
        ~Forget()
        {
            for (auto& statement : statements)
                statement.reset();
        }
    } forget{m_statements};

    // A merge writes pages all over the file: a page cache that holds them keeps them until the
    // commit, where the connection's small one would write them out early, a flush each time.
    struct LargerCache {
        Database& db;
        qint64 before;
        explicit LargerCache(Database& database)
            : db(database)
            , before(cacheSize(database))
        {
            // A negative cache_size is in KiB, so this is 32 MiB. The setting belongs to the
            // connection and is not stored in the file.
            db.exec("PRAGMA cache_size = -32768");
        }
        ~LargerCache()
        {
            // An exception must not leave a destructor: during another error it would end the
            // program.
            try {
                db.exec(QByteArray("PRAGMA cache_size = ").append(QByteArray::number(before)).constData());
            } catch (const DataError&) {
                // The connection keeps the larger cache.
            }
        }
        static qint64 cacheSize(Database& database)
        {
            Statement size(database, QStringLiteral("PRAGMA cache_size"));
            return size.step() ? size.columnInt(0) : -2000;
        }
    } cache(m_db);
    // Declared after cache, so it ends before the old cache size comes back. The ids given out
    // below belong to it as well and go with it if the merge fails.
    Transaction transaction(m_db);
    // A memo here without ids stops the comparison of the indexes: it is given its ids, and both
    // copies are read whole, only then.
    MemoIdentity::ensure(m_db, false);
    // Keeps the other copy at one state from the comparison to the last batch, even if another
    // program writes to it meanwhile.
    theirs->exec("BEGIN");
    const std::optional<MergeIndex> index = MergeIndex::compare(
        m_db, *theirs, [&](const DataError& error) { return readFailure(error, otherPath); });
    if (index) {
        // Ends the other copy's read transaction itself, after its last batch.
        mergeDiffering(*theirs, otherPath, index->differing);
        // Each memo the other copy knows is a step, those with nothing new too.
        for (qsizetype i = 0; i < index->nothingNew; ++i)
            step();
    } else {
        MemoIdentity::ensure(m_db);
        theirs->exec("COMMIT");
        mergeWhole(*theirs, otherPath);
    }
    // The window places go in under the same commit as the memos, so neither arrives without the
    // other.
    WindowPlaces::mergeIn(m_db, otherPlaces, m_computer);
    transaction.commit();
    return m_result;
}

void MemoMerge::mergeWhole(Database& theirs, const QString& otherPath)
{
    // Only reads of the other copy are reworded as its failure; an error from this file's own
    // copy, read next, passes unchanged.
    const MergeCopy other = [&] {
        try {
            return MergeCopy(theirs);
        } catch (const DataError& error) {
            throw readFailure(error, otherPath);
        }
    }();
    const MergeCopy here(m_db, MergeCopy::Read::Identities);
    // Has to come before any memo: groupHere would otherwise leave the other copy's numbers as
    // they are.
    mergeGroups(here.groups, other.groups);

    QSet<QString> done;
    for (const MergeCopy::Memo& memo : other.memos) {
        mergeMemo(here, other, memo.identity);
        done.insert(memo.identity);
    }
    // Memos the other copy knows only by their versions: deleted there.
    QStringList rest;
    for (auto it = other.versionIds.constBegin(); it != other.versionIds.constEnd(); ++it)
        if (!done.contains(it.key()))
            rest << it.key();
    // Sorted so that the order of the writes does not depend on the container's.
    std::sort(rest.begin(), rest.end());
    for (const QString& identity : rest)
        mergeMemo(here, other, identity);
}

void MemoMerge::mergeDiffering(Database& theirs, const QString& otherPath,
                               const std::vector<QString>& differing)
{
    // Wraps each read of the other copy, so its errors name that file. Errors of this database are
    // left alone.
    const auto readTheirs = [&](const auto& read) {
        try {
            return read();
        } catch (const DataError& error) {
            throw readFailure(error, otherPath);
        }
    };
    mergeGroups(MergeCopy::readGroups(m_db), readTheirs([&] { return MergeCopy::readGroups(theirs); }));
    // A few hundred memos at a time, so that a merge of many holds the contents of a few.
    constexpr size_t kBatch = 256;
    for (size_t first = 0; first < differing.size(); first += kBatch) {
        // 600 differing memos make batches of 256, 256 and 88.
        const std::vector<QString> batch(differing.begin() + qsizetype(first),
                                         differing.begin() +
                                             qsizetype(std::min(first + kBatch, differing.size())));
        const MergeCopy other = readTheirs([&] { return MergeCopy(theirs, MergeCopy::Read::Whole, batch); });
        // Read again for each batch and limited to its identities. mergeMemo decides from this
        // picture, which does not change while the batch is written.
        const MergeCopy here(m_db, MergeCopy::Read::Identities, batch);
        for (const QString& identity : batch)
            mergeMemo(here, other, identity);
    }
    // Not before the last batch: ending it earlier could let a later batch see a newer state than
    // the one the index was compared on.
    readTheirs([&] {
        theirs.exec("COMMIT");
        return 0;
    });
}

void MemoMerge::step()
{
    // Runs while the merge's transaction is open. Groups and memos each count as one step, whether
    // or not they changed anything.
    if (afterStep)
        afterStep();
}

Statement& MemoMerge::statement(Write write)
{
    // Each kind of write is prepared at first use and then reused, so a caller must be done with
    // the reference before asking for the same kind again. The functions that use it bind every
    // parameter each time, nulls too, so no value depends on the row before.
    std::unique_ptr<Statement>& prepared = m_statements[size_t(write)];
    if (prepared) {
        prepared->reset();
        return *prepared;
    }
    QString sql;
    switch (write) {
    case Write::InsertMemo:
        // 筛选 starts at 0 here, whatever the other copy has in it.
        sql = QStringLiteral(
            "INSERT OR ABORT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\", \"筛选\", "
            "\"身份\", \"版本\", \"改于\", \"电脑\", \"两边改过\") "
            "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?8, ?9)");
        break;
    case Write::OverwriteMemo:
        // 筛选 is not in the list, so the row keeps its own. The identity is the same on both sides
        // and needs no write.
        sql = QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"日期\" = ?1, \"标题\" = ?2, \"内容\" = ?3, "
                             "\"分组\" = ?4, \"版本\" = ?5, \"改于\" = ?6, \"电脑\" = ?7, \"两边改过\" = ?8 "
                             "WHERE rowid = ?9");
        break;
    case Write::MarkChangedOnBoth:
        sql = QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"两边改过\" = 1 WHERE rowid = ?1");
        break;
    case Write::DeleteMemo:
        sql = QStringLiteral("DELETE FROM \"Quorrin\" WHERE rowid = ?1");
        break;
    case Write::AddVersion:
    case Write::Count:
        sql = QStringLiteral(
            "INSERT OR ABORT INTO \"版本\" (\"身份\", \"版本\", \"改于\", \"电脑\", \"日期\", "
            "\"标题\", \"内容\", \"分组\", \"删除\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        break;
    }
    prepared = std::make_unique<Statement>(m_db, sql);
    return *prepared;
}

void MemoMerge::mergeGroups(const std::vector<MergeCopy::Group>& here,
                            const std::vector<MergeCopy::Group>& other)
{
    // Groups are matched by identity, not by name or number, since either can differ between the
    // copies. The pointers go into here, which outlives this map.
    QHash<QString, const MergeCopy::Group*> hereById;
    QSet<qint64> taken;
    for (const MergeCopy::Group& g : here) {
        hereById.insert(g.identity, &g);
        if (g.number.isInt())
            taken.insert(g.number.toInt());
    }
    Statement rename(
        m_db, QStringLiteral("UPDATE OR ABORT \"分组\" SET \"分组\" = ?1, \"改于\" = ?2 WHERE rowid = ?3"));
    Statement add(m_db, QStringLiteral("INSERT OR ABORT INTO \"分组\" (\"fz\", \"分组\", \"身份\", \"改于\") "
                                       "VALUES (?1, ?2, ?3, ?4)"));
    for (const MergeCopy::Group& g : other) {
        if (const MergeCopy::Group* mine = hereById.value(g.identity)) {
            // The name set later wins; one never renamed has no time and loses to any rename.
            if ((g.name != mine->name || g.madeAt != mine->madeAt) &&
                MergeCopy::newer(g.madeAt, g.name, mine->madeAt, mine->name)) {
                // Also reached when the names agree and only the time is later. The time is then
                // taken over, but not counted as a rename.
                rename.reset();
                rename.bindText(1, g.name);
                bindTextOrNull(rename, 2, g.madeAt);
                rename.bindInt(3, mine->rowid);
                rename.run();
                if (g.name != mine->name)
                    ++m_result.groupsRenamed;
            }
            // The same group may have another number on each side: 4 there and 9 here makes
            // groupHere turn 4 into 9.
            if (g.number.isInt() && mine->number.isInt())
                m_groupNumber.insert(g.number.toInt(), mine->number.toInt());
        } else {
            // Added there: under its number when that is free here, else the smallest free one.
            qint64 number = g.number.isInt() ? g.number.toInt() : -1;
            // -1 stands for a number that is not an integer and forces the search. If 5 arrives
            // while 0 to 6 are taken, the group gets 7 and the map keeps 5 to 7, so its memos
            // follow it.
            if (number < 0 || taken.contains(number)) {
                number = 0;
                while (number < kGroupNumbers && taken.contains(number))
                    ++number;
                // Throwing here ends the whole merge, groups already added included.
                if (number == kGroupNumbers)
                    throw DataError(
                        QStringLiteral(
                            "无法合并：分组“%1”放不下，数据文件最多有 %2 个分组。请先删去不用的分组。\n%3")
                            .arg(g.name)
                            .arg(kGroupNumbers)
                            .arg(m_db.path()),
                        0, m_db.path());
            }
            add.reset();
            add.bindInt(1, number);
            add.bindText(2, g.name);
            add.bindText(3, g.identity);
            bindTextOrNull(add, 4, g.madeAt);
            add.run();
            // Marked as taken at once, or the next new group could be given the same number.
            taken.insert(number);
            if (g.number.isInt())
                m_groupNumber.insert(g.number.toInt(), number);
            ++m_result.groupsAdded;
        }
        step();
    }
}

// A value that is not an integer, or a number no group of the other copy claimed, is passed on
// unchanged.
FieldValue MemoMerge::groupHere(const FieldValue& group) const
{
    if (!group.isInt())
        return group;
    const auto found = m_groupNumber.constFind(group.toInt());
    return found == m_groupNumber.constEnd() ? group : FieldValue::fromInt(*found);
}

// Brings one memo up to date, then adds the versions missing here. Either side may hold the memo,
// a mark of its delete, or neither. The heads are compared first; when they differ, seen tells
// whether one side already knows the other's head and so is ahead. When neither does, both
// changed. Each call raises at most one of the four memo counts, which is why summary can add them
// up.
void MemoMerge::mergeMemo(const MergeCopy& here, const MergeCopy& other, const QString& identity)
{
    const MergeCopy::Memo* theirs = other.memo(identity);
    const MergeCopy::Memo* mine = here.memo(identity);
    const MergeCopy::Version* myMark = mine ? nullptr : here.mark(identity);
    const QString theirHead = other.head(identity);
    const QString myHead = here.head(identity);
    // A copy that must be kept up to date by hand: whatever is stored as a version below goes in
    // here too, or addVersions would insert it a second time.
    QSet<QString> known = here.versionIds.value(identity);
    // Stores this side's current text as a version before it is replaced or deleted, unless it is
    // one already. Call it only when mine is set.
    const auto keepMine = [&] {
        if (!known.contains(mine->version)) {
            MemoVersions::keepCurrent(m_db, mine->rowid);
            known.insert(mine->version);
            ++m_result.versionsAdded;
        }
    };

    // An empty head means the other copy holds nothing to compare with. The flag travels one way:
    // it is set here when set there, but not cleared.
    if (theirHead.isEmpty() || theirHead == myHead) {
        // The same version on both sides (or nothing the other side can say): its versions only.
        if (mine && theirs && theirs->changedOnBoth && !mine->changedOnBoth)
            markChangedOnBoth(mine->rowid);
    } else if (!mine && !myMark) {
        // Only there.
        if (theirs) {
            insertMemo(*theirs, theirs->changedOnBoth);
            ++m_result.memosAdded;
        }
    } else if (here.seen(identity, theirHead)) {
        // This side is ahead.
    } else if (other.seen(identity, myHead)) {
        // The other side is ahead: its version, or its delete.
        if (theirs && mine) {
            overwriteMemo(mine->rowid, *theirs, theirs->changedOnBoth);
            ++m_result.memosChanged;
        } else if (theirs) {
            insertMemo(*theirs, theirs->changedOnBoth);
            dropFromTrash(identity);
            ++m_result.memosChanged;
        } else if (mine) {
            keepMine();
            deleteMemo(mine->rowid, other.mark(identity)->madeAt);
            ++m_result.memosDeleted;
        }
    } else {
        // Changed on both sides since they parted. A delete loses to a change, so nothing is lost.
        if (theirs && mine) {
            // Both started from A, with B here and C there. If C is newer it becomes the memo and
            // B is kept as a version; otherwise B stays and C becomes a version. Either way the
            // memo is flagged.
            if (MergeCopy::newer(theirs->madeAt, theirs->version, mine->madeAt, mine->version)) {
                keepMine();
                overwriteMemo(mine->rowid, *theirs, true);
            } else {
                // The other side's current version is one of this one's versions.
                MergeCopy::Version v;
                v.identity = identity;
                v.id = theirs->version;
                v.madeAt = theirs->madeAt;
                v.computer = theirs->computer;
                v.date = theirs->date;
                v.title = theirs->title;
                v.content = theirs->content;
                v.group = theirs->group;
                addVersion(v, known);
                markChangedOnBoth(mine->rowid);
            }
            ++m_result.memosChangedOnBoth;
        } else if (mine) {
            // Deleted there but changed here: the memo stays and is flagged.
            markChangedOnBoth(mine->rowid);
            ++m_result.memosChangedOnBoth;
        } else if (theirs) {
            // Deleted here but changed there: the memo comes back flagged, and its copy in the
            // trash goes. If both sides deleted it, neither branch runs.
            insertMemo(*theirs, true);
            dropFromTrash(identity);
            ++m_result.memosChangedOnBoth;
        }
    }
    // Runs in every case, also when the memo itself needed nothing. It comes after the branches so
    // that known holds what they stored.
    addVersions(other, identity, known);
    step();
}

void MemoMerge::addVersion(const MergeCopy::Version& v, QSet<QString>& known)
{
    // The one guard against storing a version twice, and what makes merging the same copy again
    // add nothing here.
    if (known.contains(v.id))
        return;
    Statement& add = statement(Write::AddVersion);
    add.bindText(1, v.identity);
    add.bindText(2, v.id);
    bindTextOrNull(add, 3, v.madeAt);
    bindTextOrNull(add, 4, v.computer);
    add.bindValue(5, v.date);
    add.bindValue(6, v.title);
    add.bindValue(7, v.content);
    // The record of a delete keeps its group value as it came; for any other version the number is
    // translated to this file's.
    add.bindValue(8, v.deletion ? v.group : groupHere(v.group));
    add.bindInt(9, v.deletion ? 1 : 0);
    add.run();
    known.insert(v.id);
    ++m_result.versionsAdded;
}

void MemoMerge::addVersions(const MergeCopy& other, const QString& identity, QSet<QString>& known)
{
    const auto indexes = other.versionsOf.constFind(identity);
    if (indexes == other.versionsOf.constEnd())
        return;
    for (const qsizetype index : *indexes)
        addVersion(other.versions[size_t(index)], known);
}

void MemoMerge::insertMemo(const MergeCopy::Memo& memo, bool changedOnBoth)
{
    Statement& insert = statement(Write::InsertMemo);
    insert.bindValue(1, memo.date);
    insert.bindValue(2, memo.title);
    insert.bindValue(3, memo.content);
    // The translated number, which may differ from the one in the other copy.
    insert.bindValue(4, groupHere(memo.group));
    insert.bindText(5, memo.identity);
    insert.bindText(6, memo.version);
    bindTextOrNull(insert, 7, memo.madeAt);
    bindTextOrNull(insert, 8, memo.computer);
    if (changedOnBoth)
        insert.bindInt(9, 1);
    else
        insert.bindNull(9);
    insert.run();
}

void MemoMerge::overwriteMemo(qint64 rowid, const MergeCopy::Memo& memo, bool changedOnBoth)
{
    Statement& update = statement(Write::OverwriteMemo);
    update.bindValue(1, memo.date);
    update.bindValue(2, memo.title);
    update.bindValue(3, memo.content);
    update.bindValue(4, groupHere(memo.group));
    update.bindText(5, memo.version);
    bindTextOrNull(update, 6, memo.madeAt);
    bindTextOrNull(update, 7, memo.computer);
    // The flag is written either way, so overwriting with an unflagged memo clears it on this row.
    if (changedOnBoth)
        update.bindInt(8, 1);
    else
        update.bindNull(8);
    update.bindInt(9, rowid);
    update.run();
}

void MemoMerge::markChangedOnBoth(qint64 rowid)
{
    Statement& mark = statement(Write::MarkChangedOnBoth);
    mark.bindInt(1, rowid);
    mark.run();
}

void MemoMerge::deleteMemo(qint64 rowid, const QString& deletedAt)
{
    // Into the trash as a delete made here is, stamped with the time of the delete over there.
    const QDateTime at = MemoIdentity::timeOf(deletedAt);
    // Before the delete, because the trash copy is made from the row itself.
    MemoTrash::keep(m_db, rowid, (at.isValid() ? at : QDateTime::currentDateTimeUtc()).toLocalTime());
    Statement& drop = statement(Write::DeleteMemo);
    drop.bindInt(1, rowid);
    drop.run();
}

void MemoMerge::dropFromTrash(const QString& identity)
{
    // The memo is back: the trash's copy of it would only come back as a second one.
    if (!TableInfo::exists(m_db, Schema::trashTable) || !MemoIdentity::hasColumns(m_db, Schema::trashTable))
        return;
    // Prepared here and not through statement(), after the check that the table and its column
    // exist.
    Statement drop(m_db, QStringLiteral("DELETE FROM \"回收站\" WHERE \"身份\" = ?1"));
    drop.bindText(1, identity);
    drop.run();
}

MemoMerge::Result& MemoMerge::Result::operator+=(const Result& other)
{
    // Sums the results of several merges. A count added to Result has to be added here as well.
    memosAdded += other.memosAdded;
    memosChanged += other.memosChanged;
    memosDeleted += other.memosDeleted;
    memosChangedOnBoth += other.memosChangedOnBoth;
    groupsAdded += other.groupsAdded;
    groupsRenamed += other.groupsRenamed;
    versionsAdded += other.versionsAdded;
    return *this;
}

QString MemoMerge::Result::summary(const QString& source) const
{
    if (nothing())
        return source + QStringLiteral("中没有这里没有的修改");
    QStringList parts;
    // Memos changed on both sides are in this total but not among the kinds below; the end of the
    // line names them.
    const int memos = memosAdded + memosChanged + memosDeleted + memosChangedOnBoth;
    if (memos > 0) {
        QStringList kinds;
        if (memosAdded > 0)
            kinds << QStringLiteral("新增 %1 条").arg(memosAdded);
        if (memosChanged > 0)
            kinds << QStringLiteral("修改 %1 条").arg(memosChanged);
        if (memosDeleted > 0)
            kinds << QStringLiteral("删除 %1 条").arg(memosDeleted);
        QString text = QStringLiteral("%1 条备忘").arg(memos);
        // With 2 added, 1 changed, 1 changed on both sides and 1 group, the line reads 4 条备忘（新增 2
        // 条，修改 1 条），1 个分组，其中 1 条两边都改过. Without any of the three kinds the brackets are left out.
        if (!kinds.isEmpty())
            text += QStringLiteral("（%1）").arg(kinds.join(QStringLiteral("，")));
        parts << text;
    }
    if (groupsAdded + groupsRenamed > 0)
        parts << QStringLiteral("%1 个分组").arg(groupsAdded + groupsRenamed);
    // Neither memos nor groups changed, so the versions are what is left to report.
    if (parts.isEmpty())
        parts << QStringLiteral("较早的版本 %1 个").arg(versionsAdded);
    QString line =
        QStringLiteral("已合并") + source + QStringLiteral("的修改：") + parts.join(QStringLiteral("，"));
    if (memosChangedOnBoth > 0)
        line += QStringLiteral("，其中 %1 条两边都改过").arg(memosChangedOnBoth);
    return line;
}
