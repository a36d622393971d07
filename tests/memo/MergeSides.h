#pragma once

#include "DataFixture.h"
#include "KeptCopy.h"
#include "MemoIdentity.h"
#include "MemoMerge.h"
#include "Transaction.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

// Two copies of one file to edit apart and merge: a common ancestor, its copies, an edit of one
// at a time, and the merge of one into the other.
namespace mergesides {

using namespace fixture;

inline const QDateTime kNow(QDate(2026, 12, 18), QTime(17, 48, 33), Qt::UTC);

inline MemoMerge::Result merge(const QString& into, const QString& from)
{
    Database db(into, key());
    return MemoMerge(db).from(from, FileKey(key()));
}

// Three memos in two groups; identified unless it is to stay a file never written.
inline QString ancestor(const QTemporaryDir& dir, bool identified)
{
    const QString path = freshFile(dir, QStringLiteral("ancestor.dat"));
    {
        Connection connection;
        connection.open(path, key());
        addMemos(connection, {{"2024-05-01", "甲", "一", 1, false},
                              {"2024-05-02", "乙", "二", 1, false},
                              {"2024-05-03", "丙", "三", 2, false}});
    }
    if (identified) {
        Database db(path, key());
        Transaction transaction(db);
        MemoIdentity::ensure(db);
        transaction.commit();
    }
    return path;
}

inline QString copyOf(const QTemporaryDir& dir, const QString& from, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(from, path))
        qFatal("cannot copy %s", qPrintable(from));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

struct Sides {
    QString a;
    QString b;
};

// Two copies of a fresh ancestor, a.dat and b.dat, to edit apart.
inline Sides twoCopies(const QTemporaryDir& dir, bool identified = true)
{
    const QString origin = ancestor(dir, identified);
    return {copyOf(dir, origin, QStringLiteral("a.dat")), copyOf(dir, origin, QStringLiteral("b.dat"))};
}

inline void edit(const QString& path, const QDateTime& at, const Edit& change)
{
    if (!change)
        return;
    KeptCopy kept(path, at);
    change(kept);
}

} // namespace mergesides
