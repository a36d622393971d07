// The errors of failed system calls: what was being done, on which path, and the system's reason;
// and the codes an error carries for the advice the user reads: the engine's result code, the
// system's errno.

#include "DataError.h"
#include "Database.h"
#include "ErrorOf.h"
#include "FolderHandle.h"
#include "JournalPlace.h"
#include "NewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sqlcipher/sqlite3.h>

using fixture::errorOf;

namespace {

// The text depends on the locale and comes in its 8-bit encoding. Expected messages take it from
// here, not from fixed English wording, so the tests pass under other locales.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class DataErrorTest : public QObject {
    Q_OBJECT

private slots:
    void fromErrno_data();
    void fromErrno();
    void failedCallsNameTheirPath();
    void engineErrorsCarryTheirCodes_data();
    void engineErrorsCarryTheirCodes();
};

void DataErrorTest::fromErrno_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("exists") << QStringLiteral("Cannot create") << QStringLiteral("/d/quorrin.dat") << EEXIST;
    QTest::newRow("missing") << QStringLiteral("Cannot read") << QStringLiteral("/d/数据.dat") << ENOENT;
    // Filling a template with chained arg() calls would take the %1 and %2 of this path for places
    // still to fill; the message must show them as they are.
    QTest::newRow("placeholder in the path")
        << QStringLiteral("Cannot replace") << QStringLiteral("/d/%1 %2.dat") << EACCES;
}

void DataErrorTest::fromErrno()
{
    QFETCH(QString, what);
    QFETCH(QString, path);
    QFETCH(int, error);
    const DataError e = DataError::fromErrno(what, path, error);
    // Joined with +, not arg(), so the expected text keeps a path such as /d/%1 %2.dat unchanged.
    QCOMPARE(e.message(), what + QLatin1Char(' ') + path + QStringLiteral(": ") + reason(error));
    QCOMPARE(e.sqliteCode(), 0);
    QCOMPARE(e.systemError(), error);
    QCOMPARE(e.path(), path);
}

void DataErrorTest::failedCallsNameTheirPath()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("taken"));
    // The first call makes the file, so the same call below finds the name taken and fails with
    // EEXIST.
    createNewFile(file, 0600);
    QCOMPARE(errorOf([&] { createNewFile(file, 0600); }),
             QStringLiteral("Cannot create %1: %2").arg(file, reason(EEXIST)));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // The object needs its name: FolderHandle(missing); alone would declare a new variable called
    // missing and never use the path.
    QCOMPARE(errorOf([&] { FolderHandle folder(missing); }),
             QStringLiteral("Cannot open the folder %1: %2").arg(missing, reason(ENOENT)));
}

void DataErrorTest::engineErrorsCarryTheirCodes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("sqliteCode");
    QTest::addColumn<int>("systemError");
    // The engine takes it for a journal left behind and cannot read it.
    QTest::newRow("a folder in the journal's place") << "journal folder" << SQLITE_IOERR_READ << EISDIR;
    QTest::newRow("a missing folder") << "missing folder" << SQLITE_CANTOPEN << ENOENT;
    // The bytes are read without trouble and only their content is refused, so there is no errno
    // to carry.
    QTest::newRow("a file of another kind") << "foreign" << SQLITE_NOTADB << 0;
    QTest::newRow("a statement on a missing table") << "no table" << SQLITE_ERROR << 0;
}

void DataErrorTest::engineErrorsCarryTheirCodes()
{
    QFETCH(QString, situation);
    QFETCH(int, sqliteCode);
    QFETCH(int, systemError);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data.dat"));
    if (situation == "journal folder") {
        // The temporary is destroyed at the end of this statement, before the folder takes the
        // journal's name. Table t is there for the INSERT below.
        Database(path, FileKey::builtIn(), Database::Mode::Create).exec("CREATE TABLE t (x)");
        QVERIFY(QDir().mkpath(JournalPlace::journalPathFor(path)));
    }
    if (situation == "missing folder")
        path = dir.filePath(QStringLiteral("none/data.dat"));
    // The file must not be empty: SQLite takes one of zero length for a new database and would not
    // refuse it.
    if (situation == "foreign") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // The constructor and exec() are both inside the try, so the row holds whichever of them
    // throws. If neither does, QFAIL ends the test.
    try {
        Database db(path, FileKey::builtIn(),
                    situation == "no table" ? Database::Mode::Create : Database::Mode::OpenExisting);
        db.exec(situation == "journal folder" ? "INSERT INTO t VALUES (1)" : "SELECT * FROM nowhere");
        QFAIL("no error");
    } catch (const DataError& e) {
        QCOMPARE(e.sqliteCode(), sqliteCode);
        QCOMPARE(e.systemError(), systemError);
        // With a folder in the journal's place, the error still names the data file, not the
        // journal.
        QCOMPARE(e.path(), path);
    }
}

QTEST_APPLESS_MAIN(DataErrorTest)
#include "tst_dataerror.moc"
