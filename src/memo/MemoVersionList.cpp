/*
 * Reads one memo's row and puts it at the head of a list, then appends what MemoVersions::of finds
 * under that row's identity. The identity is the only link between the two reads.
 */
#include "MemoVersionList.h"

#include "Database.h"
#include "MemoIdentity.h"
#include "Statement.h"

std::vector<MemoVersions::Version> MemoVersionList::of(Database& db, qint64 rowid)
{
    std::vector<MemoVersions::Version> versions;
    // Naming a missing column would make the query fail, so the four id columns are asked for only
    // when present; they then follow the fields as columns 4 to 7.
    const bool identified = MemoIdentity::hasColumns(db, QStringLiteral("Quorrin"));
    Statement select(
        db, QStringLiteral("SELECT \"日期\", \"标题\", \"内容\", \"分组\"%1 FROM \"Quorrin\" "
                           "WHERE rowid = ?1")
                .arg(identified ? QStringLiteral(", \"身份\", \"版本\", \"改于\", \"电脑\"") : QString()));
    select.bindInt(1, rowid);
    if (!select.step())
        return versions;
    MemoVersions::Version current;
    current.date = select.columnValue(0);
    current.title = select.columnValue(1);
    current.content = select.columnValue(2);
    current.group = select.columnValue(3);
    if (identified) {
        current.identity = select.columnText(4);
        current.id = select.columnText(5);
        current.madeAt = MemoIdentity::timeOf(select.columnText(6));
        current.computer = select.columnText(7);
    }
    // Copied, not moved, because current.identity is still read below.
    versions.push_back(current);
    if (!current.identity.isEmpty()) {
        std::vector<MemoVersions::Version> earlier = MemoVersions::of(db, current.identity);
        versions.insert(versions.end(), std::make_move_iterator(earlier.begin()),
                        std::make_move_iterator(earlier.end()));
    }
    return versions;
}
