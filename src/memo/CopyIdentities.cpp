#include "CopyIdentities.h"

#include "DataError.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"

CopyIdentities::CopyIdentities(Database& source)
{
    if (!TableInfo::exists(source, Schema::memoTable))
        return;
    const bool identified = MemoIdentity::hasColumns(source, Schema::memoTable);
    if (identified) {
        // With the index by identity this reads no content; without it, a file holds no memo lacking
        // ids only when the program wrote them all, which made the index.
        Statement unnamed(
            source, QStringLiteral("SELECT 1 FROM \"Quorrin\" WHERE \"身份\" IS NULL OR \"版本\" IS NULL "
                                   "LIMIT 1"));
        if (!unnamed.step())
            return;
    }
    Statement rows(
        source,
        QStringLiteral("SELECT rowid, \"日期\", \"标题\", \"内容\", \"分组\", %1 FROM \"Quorrin\" "
                       "ORDER BY rowid")
            .arg(identified ? QStringLiteral("\"身份\" IS NULL OR \"版本\" IS NULL") : QStringLiteral("1")));
    for (qint64 position = 0; rows.step(); ++position) {
        m_rows = position + 1;
        if (rows.columnInt(5) == 0)
            continue;
        const qint64 rowid = rows.columnInt(0);
        const FieldValue date = rows.columnValue(1);
        const FieldValue title = rows.columnValue(2);
        const FieldValue content = rows.columnValue(3);
        const FieldValue group = rows.columnValue(4);
        m_owed.push_back({position, MemoIdentity::derivedIdentity(rowid, date, title, content, group),
                          MemoIdentity::derivedVersion(rowid, date, title, content, group)});
    }
}

void CopyIdentities::writeInto(Database& copy) const
{
    Transaction transaction(copy);
    MemoIdentity::ensureColumns(copy);
    std::vector<qint64> rowids;
    {
        Statement rows(copy, QStringLiteral("SELECT rowid FROM \"Quorrin\" ORDER BY rowid"));
        while (rows.step())
            rowids.push_back(rows.columnInt(0));
    }
    if (qint64(rowids.size()) != m_rows)
        throw DataError(
            QStringLiteral("压缩后的副本与数据文件的备忘条数不同（%1 条，应为 %2 条），因此没有使用它。")
                .arg(rowids.size())
                .arg(m_rows),
            0, copy.path());
    Statement give(copy, QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"身份\" = coalesce(\"身份\", ?1), "
                                        "\"版本\" = coalesce(\"版本\", ?2) WHERE rowid = ?3"));
    for (const Owed& owed : m_owed) {
        give.reset();
        give.bindText(1, owed.identity);
        give.bindText(2, owed.version);
        give.bindInt(3, rowids[size_t(owed.position)]);
        give.run();
    }
    MemoIdentity::ensure(copy);
    transaction.commit();
    // The rows grew in place, leaving pages free: a compaction's copy is compact. This second pass
    // is made once for a file, the first time it is rewritten after ids came.
    copy.exec("VACUUM");
}
