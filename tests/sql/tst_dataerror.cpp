// The errors of failed system calls: what was being done, on which path, and the system's reason.

#include "DataError.h"
#include "ErrorOf.h"
#include "FolderHandle.h"
#include "NewFile.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

using fixture::errorOf;

namespace {

QString reason(int error)
{
    // The expected reason comes from strerror at run time, so the comparisons don't depend on one
    // platform's or language's wording.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class DataErrorTest : public QObject {
    Q_OBJECT

private slots:
    void fromErrno_data();
    void fromErrno();
    void failedCallsNameTheirPath();
};

void DataErrorTest::fromErrno_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("exists") << QStringLiteral("Cannot create") << QStringLiteral("/d/quorrin.dat") << EEXIST;
    QTest::newRow("missing") << QStringLiteral("Cannot read") << QStringLiteral("/d/数据.dat") << ENOENT;
    // A message built with chained arg() calls could fill the %1 and %2 inside this path; they
    // must come out literally, as "Cannot replace /d/%1 %2.dat: " and the reason.
    QTest::newRow("placeholder in the path")
        << QStringLiteral("Cannot replace") << QStringLiteral("/d/%1 %2.dat") << EACCES;
}

void DataErrorTest::fromErrno()
{
    QFETCH(QString, what);
    QFETCH(QString, path);
    QFETCH(int, error);
    const DataError e = DataError::fromErrno(what, path, error);
    // Joined with + rather than arg(), so the expected text leaves a path's own placeholders
    // untouched.
    QCOMPARE(e.message(), what + QLatin1Char(' ') + path + QStringLiteral(": ") + reason(error));
    // An errno failure carries no SQLite code, so 0 is expected for every row.
    QCOMPARE(e.sqliteCode(), 0);
}

void DataErrorTest::failedCallsNameTheirPath()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("taken"));
    // This first call must succeed: it puts the file in place so that the same call below fails
    // with EEXIST.
    createNewFile(file, 0600);
    QCOMPARE(errorOf([&] { createNewFile(file, 0600); }),
             QStringLiteral("Cannot create %1: %2").arg(file, reason(EEXIST)));
    // Only the name is formed and nothing is created there, hence ENOENT.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    QCOMPARE(errorOf([&] { FolderHandle folder(missing); }),
             QStringLiteral("Cannot open the folder %1: %2").arg(missing, reason(ENOENT)));
}

QTEST_APPLESS_MAIN(DataErrorTest)
#include "tst_dataerror.moc"
