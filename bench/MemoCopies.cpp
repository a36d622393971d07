/*
 * Prepares copies of a data file through SQL, so that other code can time merges and opens on
 * them. For a merge, two copies of one source are made, row ids are picked from each by position,
 * and the picked rows get new contents. For a file with history, one copy gets extra 版本 rows taken
 * from its current memos. Each step opens its own Database from the path, so the steps share only
 * the file on disk.
 */
#include "MemoCopies.h"

#include "DataKey.h"
#include "Database.h"
#include "FieldValue.h"
#include "MemoGenerator.h"
#include "MemoHistory.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::vector<qint64> MemoCopies::spreadRows(const QString& path, int count, int side)
{
    Database db(path, QByteArray(kDataFileKey));
    std::vector<qint64> all;
    {
        Statement list(db, QStringLiteral("SELECT rowid FROM \"Quorrin\" ORDER BY rowid"));
        while (list.step())
            all.push_back(list.columnInt(0));
    }
    std::vector<qint64> rows;
    // Capping at half the rows keeps the picks distinct, and with fewer than two rows the loop
    // never reaches the division by pairs.
    const size_t pairs = std::min(size_t(count), all.size() / 2);
    // With 100 rows and a count of 10, side 0 takes positions 0, 10 ... 90 and side 1 takes 5, 15
    // ... 95.
    for (size_t i = 0; i < pairs; ++i)
        rows.push_back(all[(2 * i + size_t(side)) * all.size() / (2 * pairs)]);
    return rows;
}

void MemoCopies::changeContents(const QString& path, const std::vector<qint64>& rows, const QString& computer,
                                quint64 seed)
{
    Database db(path, QByteArray(kDataFileKey));
    MemoHistory history(computer);
    Transaction transaction(db);
    Statement update(db, QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"内容\" = ?1 WHERE rowid = ?2"));
    for (const qint64 rowid : rows) {
        const QString content = MemoGenerator::sampleContent(seed++);
        // As the memo view posts a change: the keeper first, then the row's own update.
        history.changing(db, rowid, {Schema::memoContent}, {FieldValue::fromString(content)});
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        update.reset();
        update.bindText(1, content);
        update.bindInt(2, rowid);
        update.run();
    }
    transaction.commit();
}

qint64 MemoCopies::addVersions(const QString& path, int versions)
{
    {
        Database db(path, QByteArray(kDataFileKey));
        Transaction transaction(db);
        MemoIdentity::ensureColumns(db);
        // randomblob runs for each selected row, so every version gets its own id; memos whose 身份
        // is NULL get none.
        Statement add(
            db,
            QStringLiteral("INSERT OR ABORT INTO \"版本\" (\"身份\", \"版本\", \"改于\", \"电脑\", \"日期\", "
                           "\"标题\", \"内容\", \"分组\", \"删除\") "
                           "SELECT \"身份\", lower(hex(randomblob(16))), "
                           "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?1), ?2, \"日期\", \"标题\", \"内容\", "
                           "\"分组\", 0 FROM \"Quorrin\" WHERE \"身份\" IS NOT NULL"));
        const QString computer = MemoIdentity::newId();
        // Oldest first: for 5 versions the modifiers run from -5 days to -1 days.
        for (int days = versions; days >= 1; --days) {
            add.reset();
            add.bindText(1, QStringLiteral("-%1 days").arg(days));
            add.bindText(2, computer);
            add.run();
        }
        transaction.commit();
    }
    // Read after the block, once the commit is done and db is gone.
    return QFileInfo(path).size();
}

int MemoCopies::makeMergeSides(const QString& source, const QString& first, const QString& second, int count)
{
    for (const QString& copy : {first, second}) {
        // QFile::copy does not overwrite, so a leftover copy must go first.
        QFile::remove(copy);
        QFile::copy(source, copy);
    }
    const std::vector<qint64> here = spreadRows(first, count, 0);
    // Seeds count up from 5000 here and 7000 below, so the ranges stay apart up to 2,000 memos a
    // side.
    changeContents(first, here, MemoIdentity::newId(), 5000);
    changeContents(second, spreadRows(second, count, 1), MemoIdentity::newId(), 7000);
    return int(here.size());
}

qint64 MemoCopies::copyWithVersions(const QString& source, const QString& path, int versions)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile::copy(source, path);
    return addVersions(path, versions);
}
