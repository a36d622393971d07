/*
 * Creates a data file in a temporary folder and gives tests direct SQL access to it. Each call
 * opens its own Database and lets it go on return, so no connection is held between calls while
 * the program under test uses the file.
 */
#include "TestDataFile.h"

#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "FieldValue.h"
#include "PasswordDigest.h"
#include "Statement.h"

#include <QFile>

TestDataFile::TestDataFile(bool fresh)
{
    // Without fresh only the folder exists, so a test can start from a missing file.
    if (fresh)
        DataFile::createFresh(dataPath(), QByteArray(kDataFileKey), QStringLiteral("Quorrin"),
                              passwordDigest({}));
}

QString TestDataFile::programPath() const
{
    return m_dir.filePath(QStringLiteral("quorrin"));
}

QString TestDataFile::dataPath() const
{
    return DataFile::pathFor(programPath());
}

void TestDataFile::exec(const QString& sql) const
{
    Database db(dataPath(), QByteArray(kDataFileKey));
    db.exec(sql.toUtf8().constData());
}

QList<QVariantList> TestDataFile::rows(const QString& sql, const FileKey& key) const
{
    Database db(dataPath(), key);
    Statement statement(db, sql);
    QList<QVariantList> result;
    while (statement.step()) {
        QVariantList row;
        for (int i = 0; i < statement.columnCount(); ++i) {
            const FieldValue v = statement.columnValue(i);
            if (v.isNull())
                row << QVariant();
            else if (v.isInt())
                row << QVariant(v.toInt());
            else if (v.isDouble())
                row << QVariant(v.toDouble());
            else
                row << QVariant(v.toString());
        }
        result << row;
    }
    return result;
}

QVariant TestDataFile::scalar(const QString& sql) const
{
    const QList<QVariantList> r = rows(sql);
    // No row gives an invalid QVariant, the same as a stored NULL.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

void TestDataFile::setMemos(const QList<QVariantList>& memos) const
{
    Database db(dataPath(), QByteArray(kDataFileKey));
    db.exec("DELETE FROM \"Quorrin\"");
    Statement insert(
        db, QStringLiteral("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\", \"筛选\") "
                           "VALUES (?, ?, ?, ?, 0)"));
    // value() yields an invalid QVariant past the end of a list, so a memo given as date and title
    // only gets an empty content and group 0.
    for (const QVariantList& m : memos) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // comes before the binds.
        insert.reset();
        insert.bindText(1, m.value(0).toString());
        insert.bindText(2, m.value(1).toString());
        insert.bindText(3, m.value(2).toString());
        insert.bindInt(4, m.value(3).toLongLong());
        insert.run();
    }
}

QByteArray TestDataFile::bytes() const
{
    QFile f(dataPath());
    // A file that cannot be opened gives the same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
