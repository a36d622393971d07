// What the user reads for an error: the Chinese first line chosen by the engine's result code or the
// errno of a failed system call, then the error's own text and the file; and the codes the engine's
// real failures carry to it.

#include "Compactor.h"
#include "DataFile.h"
#include "DataFixture.h"
#include "ErrorAdvice.h"
#include "JournalPlace.h"
#include "NewFile.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <new>
#include <sqlcipher/sqlite3.h>

using fixture::key;

namespace {

// The tests compare these lines whole, so any change of wording or punctuation in ErrorAdvice has
// to be made here as well. Neighbouring literals inside one QStringLiteral join into a single line
// with no break between them.
const QString kFull =
    QStringLiteral("磁盘空间不足（或文件超出了允许的大小），操作没有完成，也没有写入任何修改。"
                   "请腾出磁盘空间后再试。");
const QString kDisk =
    QStringLiteral("读写磁盘时出错，操作没有完成。请检查磁盘及其连接后再试；若一再出错，请换用备份。");
const QString kDamaged =
    QStringLiteral("数据文件已损坏，无法使用。请换用备份（在数据文件旁名字以“-备份”结尾的文件夹中）。");
const QString kNotDataFile =
    QStringLiteral("无法读取数据文件：它不是 Quorrin 的数据文件，或已损坏，或用了另一个密钥加密。"
                   "请检查文件，或换用备份。");
const QString kCannotOpen =
    QStringLiteral("无法打开数据文件：文件不存在、已被移走或无权访问。请把文件放回原处或检查权限。");
const QString kReadOnly = QStringLiteral("数据文件或它所在的文件夹是只读的，修改没有保存。"
                                         "请允许写入该文件和文件夹（或把它移到可写的位置）后再保存。");
// Apart from the plain read-only line because the file can't even be read until its journal is
// rolled back: two extended read-only codes lead here, and the user is asked to allow writing
// before opening, not before saving.
const QString kJournalReadOnly =
    QStringLiteral("数据文件上次没有写完，要用它旁边的日志文件恢复，但文件或文件夹是只读的。"
                   "请允许写入该文件和文件夹后再打开。");
const QString kReadOnlyDisk =
    QStringLiteral("文件所在的磁盘是只读的，操作没有完成。请把文件移到可写的磁盘后再试。");
const QString kPermission = QStringLiteral("没有访问该文件或它所在文件夹的权限，操作没有完成。"
                                           "请检查文件和文件夹的所有者及读写权限后再试。");
const QString kMissing = QStringLiteral("文件或文件夹不存在，操作没有完成。请检查它是否被移走或删除后再试。");
const QString kInTheWay = QStringLiteral("该位置上已有同名的文件或文件夹，操作没有完成。请移走它后再试。");
// Used where an engine code comes with a folder in the way. The same EISDIR from a bare system
// call gives kInTheWay instead.
const QString kFolderInPlace =
    QStringLiteral("无法打开数据文件或它的日志文件（它在本机的日志文件夹里）：该位置上是一个文件夹，"
                   "操作没有完成。请移走这个文件夹后再试。");
const QString kBusy =
    QStringLiteral("数据文件正被另一个程序使用，操作没有完成。请关闭使用它的程序，稍后再试。");
const QString kMemory = QStringLiteral("内存不足，操作没有完成。请关闭其他程序后再试。");
const QString kRefused =
    QStringLiteral("数据文件拒绝了这项修改（与文件中已有的数据或规则冲突），修改没有保存。"
                   "请检查输入的内容后再试。");
const QString kStructure = QStringLiteral("数据文件的结构不对（缺少表或字段，或表被换成了别的东西），"
                                          "它不是完好的 Quorrin 数据文件。请换用备份。");
const QString kTooBig = QStringLiteral("内容太大，数据文件存不下，修改没有保存。请缩短内容后再试。");
const QString kOtherSystem =
    QStringLiteral("系统拒绝了这项操作，操作没有完成。请按下面系统给出的原因处理后再试。");
const QString kReplaced =
    QStringLiteral("数据文件在使用中被移走、删除或换成了另一个文件，修改没有保存。"
                   "文件若还在原处，程序会重新打开它，输入的内容仍待保存，请检查后再保存；"
                   "否则请把文件放回原处后再保存。");

// Expected line for engine codes with no advice of their own. The number goes into the text, so
// SQLITE_INTERNAL, which is 2, must read 错误码 2.
QString otherEngine(int code)
{
    return QStringLiteral(
               "读写数据文件时出错（错误码 %1），操作没有完成。请再试一次；若一再出错，请换用备份。")
        .arg(code);
}

// The DataError f throws; a DataError of its own saying so when f throws none.
template <class F>
DataError thrown(F&& f)
{
    // Only a DataError is caught. An exception of another type leaves this function and fails the
    // running test instead of being compared as if it were the expected one.
    try {
        f();
    } catch (const DataError& e) {
        return e;
    }
    // This text equals none of the expected messages, so a situation that unexpectedly succeeds
    // fails at the message comparison and shows there that nothing was thrown.
    return DataError(QStringLiteral("<no error>"));
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data and runs it once per
// row. The first two pairs build their errors by hand; the last provokes real ones, which shows
// that the codes assumed by hand do arrive.
class tst_erroradvice : public QObject {
    Q_OBJECT

private slots:
    void firstLine_data();
    void firstLine();
    void textAfterTheAdvice_data();
    void textAfterTheAdvice();
    void outOfMemory();
    void engineFailuresCarryTheirCodes_data();
    void engineFailuresCarryTheirCodes();
};

// The advice for every result code the engine gives (by its primary code, and by the extended
// code or the system's errno where they tell more), and for the errno of a failed system call.
void tst_erroradvice::firstLine_data()
{
    // A 0 in either code column means that source gave no code: engine rows may carry an errno
    // besides, the errno rows have no engine code, and the last row has neither.
    QTest::addColumn<int>("sqliteCode");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("line");
    QTest::newRow("SQLITE_FULL") << SQLITE_FULL << 0 << kFull;
    QTest::newRow("SQLITE_IOERR") << SQLITE_IOERR << 0 << kDisk;
    QTest::newRow("SQLITE_IOERR_WRITE") << SQLITE_IOERR_WRITE << EIO << kDisk;
    QTest::newRow("SQLITE_IOERR_FSYNC") << SQLITE_IOERR_FSYNC << 0 << kDisk;
    QTest::newRow("SQLITE_IOERR_READ") << SQLITE_IOERR_READ << 0 << kDisk;
    // The errno outranks the engine's code here: the same SQLITE_IOERR_WRITE with EIO is a disk
    // fault, but with ENOSPC, EFBIG or EDQUOT it is a lack of room.
    QTest::newRow("SQLITE_IOERR_WRITE, no space") << SQLITE_IOERR_WRITE << ENOSPC << kFull;
    QTest::newRow("SQLITE_IOERR_WRITE, over the file-size limit") << SQLITE_IOERR_WRITE << EFBIG << kFull;
    QTest::newRow("SQLITE_IOERR_WRITE, over the quota") << SQLITE_IOERR_WRITE << EDQUOT << kFull;
    QTest::newRow("SQLITE_IOERR_READ, a folder") << SQLITE_IOERR_READ << EISDIR << kFolderInPlace;
    // The extended code has to be looked at before the primary one. SQLITE_IOERR_NOMEM is 10 | (12
    // << 8) = 3082, whose low byte is plain SQLITE_IOERR, and that alone would give the disk
    // advice.
    QTest::newRow("SQLITE_IOERR_NOMEM") << SQLITE_IOERR_NOMEM << 0 << kMemory;
    QTest::newRow("SQLITE_CORRUPT") << SQLITE_CORRUPT << 0 << kDamaged;
    QTest::newRow("SQLITE_NOTADB") << SQLITE_NOTADB << 0 << kNotDataFile;
    QTest::newRow("SQLITE_CANTOPEN") << SQLITE_CANTOPEN << 0 << kCannotOpen;
    // ENOENT adds nothing to a failed open, whose advice already speaks of a missing file; without
    // an engine code the same errno gives kMissing.
    QTest::newRow("SQLITE_CANTOPEN, missing") << SQLITE_CANTOPEN << ENOENT << kCannotOpen;
    QTest::newRow("SQLITE_CANTOPEN, refused") << SQLITE_CANTOPEN << EACCES << kPermission;
    QTest::newRow("SQLITE_CANTOPEN, not permitted") << SQLITE_CANTOPEN << EPERM << kPermission;
    QTest::newRow("SQLITE_CANTOPEN, a folder") << SQLITE_CANTOPEN << EISDIR << kFolderInPlace;
    // No errno here: the extended code must be enough by itself to tell that a folder is in the
    // way.
    QTest::newRow("SQLITE_CANTOPEN_ISDIR") << SQLITE_CANTOPEN_ISDIR << 0 << kFolderInPlace;
    QTest::newRow("SQLITE_READONLY") << SQLITE_READONLY << 0 << kReadOnly;
    QTest::newRow("SQLITE_READONLY_CANTLOCK") << SQLITE_READONLY_CANTLOCK << 0 << kReadOnly;
    QTest::newRow("SQLITE_READONLY_ROLLBACK") << SQLITE_READONLY_ROLLBACK << 0 << kJournalReadOnly;
    QTest::newRow("SQLITE_READONLY_RECOVERY") << SQLITE_READONLY_RECOVERY << 0 << kJournalReadOnly;
    QTest::newRow("SQLITE_READONLY_DBMOVED") << SQLITE_READONLY_DBMOVED << 0 << kReplaced;
    QTest::newRow("SQLITE_PERM") << SQLITE_PERM << 0 << kPermission;
    QTest::newRow("SQLITE_AUTH") << SQLITE_AUTH << 0 << kPermission;
    QTest::newRow("SQLITE_BUSY") << SQLITE_BUSY << 0 << kBusy;
    QTest::newRow("SQLITE_BUSY_SNAPSHOT") << SQLITE_BUSY_SNAPSHOT << 0 << kBusy;
    QTest::newRow("SQLITE_LOCKED") << SQLITE_LOCKED << 0 << kBusy;
    QTest::newRow("SQLITE_PROTOCOL") << SQLITE_PROTOCOL << 0 << kBusy;
    QTest::newRow("SQLITE_NOMEM") << SQLITE_NOMEM << 0 << kMemory;
    QTest::newRow("SQLITE_CONSTRAINT") << SQLITE_CONSTRAINT << 0 << kRefused;
    // Spelled out as 19 | (7 << 8) = 1811. An extended constraint code without a case of its own
    // must fall back to its low byte, 19, and get the advice for SQLITE_CONSTRAINT.
    QTest::newRow("SQLITE_CONSTRAINT_TRIGGER") << (SQLITE_CONSTRAINT | (7 << 8)) << 0 << kRefused;
    // The engine reports a missing table, or a write to a view, with this general code, hence the
    // advice about the file's structure. The rows "view" and "missing table" further down produce
    // it for real.
    QTest::newRow("SQLITE_ERROR") << SQLITE_ERROR << 0 << kStructure;
    QTest::newRow("SQLITE_TOOBIG") << SQLITE_TOOBIG << 0 << kTooBig;
    QTest::newRow("SQLITE_NOLFS") << SQLITE_NOLFS << 0 << kFull;
    QTest::newRow("SQLITE_INTERNAL") << SQLITE_INTERNAL << 0 << otherEngine(SQLITE_INTERNAL);
    QTest::newRow("SQLITE_ABORT") << SQLITE_ABORT << 0 << otherEngine(SQLITE_ABORT);
    QTest::newRow("SQLITE_SCHEMA") << SQLITE_SCHEMA << 0 << otherEngine(SQLITE_SCHEMA);
    QTest::newRow("SQLITE_MISUSE") << SQLITE_MISUSE << 0 << otherEngine(SQLITE_MISUSE);
    QTest::newRow("SQLITE_RANGE") << SQLITE_RANGE << 0 << otherEngine(SQLITE_RANGE);
    QTest::newRow("errno ENOSPC") << 0 << ENOSPC << kFull;
    QTest::newRow("errno EDQUOT") << 0 << EDQUOT << kFull;
    QTest::newRow("errno EFBIG") << 0 << EFBIG << kFull;
    QTest::newRow("errno EIO") << 0 << EIO << kDisk;
    QTest::newRow("errno EACCES") << 0 << EACCES << kPermission;
    QTest::newRow("errno EPERM") << 0 << EPERM << kPermission;
    // Differs from SQLITE_READONLY: the errno speaks of the whole disk, so changing the
    // permissions of the file is not the advice given.
    QTest::newRow("errno EROFS") << 0 << EROFS << kReadOnlyDisk;
    QTest::newRow("errno ENOENT") << 0 << ENOENT << kMissing;
    QTest::newRow("errno ENOTDIR") << 0 << ENOTDIR << kMissing;
    QTest::newRow("errno EEXIST") << 0 << EEXIST << kInTheWay;
    QTest::newRow("errno EISDIR") << 0 << EISDIR << kInTheWay;
    QTest::newRow("errno ENOTEMPTY") << 0 << ENOTEMPTY << kInTheWay;
    QTest::newRow("errno ENOMEM") << 0 << ENOMEM << kMemory;
    // EMFILE and ELOOP stand for the errnos without advice of their own, where the user is pointed
    // to the system's reason in the text below the line.
    QTest::newRow("errno EMFILE") << 0 << EMFILE << kOtherSystem;
    QTest::newRow("errno ELOOP") << 0 << ELOOP << kOtherSystem;
    // With both codes 0 there is no first line, and the empty string tells firstLine() to expect
    // the message alone.
    QTest::newRow("no code: the data layer's own message") << 0 << 0 << QString();
}

void tst_erroradvice::firstLine()
{
    QFETCH(int, sqliteCode);
    QFETCH(int, systemError);
    QFETCH(QString, line);
    // The advice depends on the codes alone: the text could be anything.
    const DataError error(QStringLiteral("some text"), sqliteCode, QStringLiteral("/d/quorrin.dat"),
                          systemError);
    QCOMPARE(ErrorAdvice::firstLine(error), line);
    // Without advice the message stands by itself: the path is left out too, although the error
    // carries one.
    const QString expected =
        line.isEmpty() ? QStringLiteral("some text") : line + QStringLiteral("\nsome text\n/d/quorrin.dat");
    QCOMPARE(ErrorAdvice::text(error), expected);
}

// The code is SQLITE_FULL in every row, so the first line stays the same and only the handling of
// message and path varies.
void tst_erroradvice::textAfterTheAdvice_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("the path after the engine's text")
        << "database or disk is full"
        << "/home/u/quorrin.dat" << kFull + "\ndatabase or disk is full\n/home/u/quorrin.dat";
    // The path is already inside the message, so it must not be repeated on a line of its own.
    QTest::newRow("a text naming the path already")
        << "unable to open database file: /home/u/quorrin.dat"
        << "/home/u/quorrin.dat" << kFull + "\nunable to open database file: /home/u/quorrin.dat";
    // An empty path must not leave a trailing line break.
    QTest::newRow("no path known") << "database or disk is full"
                                   << "" << kFull + "\ndatabase or disk is full";
}

void tst_erroradvice::textAfterTheAdvice()
{
    QFETCH(QString, message);
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(ErrorAdvice::text(DataError(message, SQLITE_FULL, path)), text);
}

// ErrorAdvice::text() also takes standard exceptions: bad_alloc gets the memory advice above its
// what() text, while a runtime_error comes back unchanged, with no advice.
void tst_erroradvice::outOfMemory()
{
    QCOMPARE(ErrorAdvice::text(std::bad_alloc()), kMemory + "\nstd::bad_alloc");
    QCOMPARE(ErrorAdvice::text(std::runtime_error("plain")), QStringLiteral("plain"));
}

// Real failures of the engine and of system calls reach the advice with their codes.
void tst_erroradvice::engineFailuresCarryTheirCodes_data()
{
    // A tag that engineFailuresCarryTheirCodes() matches to set up the failure. A tag it doesn't
    // know lands in its last branch, the missing table, so a new row needs a branch there.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message"); // %1: the file's path
    QTest::newRow("a folder in the journal's place")
        << "journal folder" << kFolderInPlace << "disk I/O error";
    QTest::newRow("a data file in a missing folder")
        << "missing folder" << kCannotOpen << "unable to open database file: %1";
    QTest::newRow("a file of another kind")
        << "foreign" << kNotDataFile << "file is encrypted or is not a database";
    QTest::newRow("a file cut short") << "cut" << kDamaged << "database disk image is malformed";
    QTest::newRow("the memo table replaced by a view")
        << "view" << kStructure << "cannot modify Quorrin because it is a view";
    QTest::newRow("a table missing") << "missing table" << kStructure << "no such table: 分组";
    QTest::newRow("a file made where one is") << "exists" << kInTheWay << "Cannot create %1: File exists";
    QTest::newRow("a data file made where one is")
        << "fresh over" << kInTheWay << "Cannot create %1: the file exists";
    QTest::newRow("a missing file compacted")
        << "compact missing" << kMissing << "Cannot read %1: the file is missing";
}

void tst_erroradvice::engineFailuresCarryTheirCodes()
{
    QFETCH(QString, situation);
    QFETCH(QString, line);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    // A placeholder that each branch overwrites. The braces matter: with QString() this line would
    // declare a function instead of a variable.
    DataError error(QString{});
    if (situation == "journal folder") {
        fixture::freshFile(dir);
        // The data file is made first because the journal's name depends on the identity of the
        // file at the path. A folder of that name then stands where the engine looks for the
        // journal.
        QVERIFY(QDir().mkpath(JournalPlace::journalPathFor(path)));
        error = thrown([&] { Database db(path, key()); });
    } else if (situation == "missing folder") {
        // The folder "none" is never made, so the engine can't create the file either. path itself
        // is changed because the expected message names it.
        path = dir.filePath(QStringLiteral("none/quorrin.dat"));
        error = thrown([&] { Database db(path, key()); });
    } else if (situation == "foreign") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Long enough to be read as a page, but no key turns it into a database header, so the
        // engine reports a foreign or wrongly encrypted file rather than a damaged one.
        file.write(QByteArray(4096, 'x'));
        file.close();
        error = thrown([&] { Database db(path, key()); });
    } else if (situation == "fresh over") {
        fixture::freshFile(dir);
        error = thrown(
            [&] { DataFile::createFresh(path, key(), QStringLiteral("tester"), QStringLiteral("digest")); });
    } else if (situation == "compact missing") {
        error = thrown([&] { Compactor(path, FileKey::builtIn()).run(); });
    } else if (situation == "exists") {
        fixture::freshFile(dir);
        // The file exists already, so creation fails in the system call and the errno EEXIST
        // chooses the advice. In "fresh over" the refusal has the data layer's own wording but
        // must lead to the same line.
        error = thrown([&] { createNewFile(path, 0600); });
    } else {
        fixture::freshFile(dir);
        if (situation == "cut") {
            {
                // The inner block closes the database before the file is cut, so no open
                // connection still holds its pages.
                Database db(path, key());
                // The 20000 bytes make the file grow by several pages, so halving it takes away
                // pages that the remaining part still refers to.
                db.exec("CREATE TABLE filler (x); INSERT INTO filler VALUES (zeroblob(20000))");
            }
            QFile file(path);
            QVERIFY(file.resize(file.size() / 2));
            error = thrown([&] { Database(path, key()).checkWholeFile(); });
        } else if (situation == "view") {
            // The rename keeps the data, and the view takes over the table's name, so reading
            // would still work. Only the INSERT fails, since a view without an INSTEAD OF trigger
            // can't be written.
            Database db(path, key());
            db.exec("ALTER TABLE \"Quorrin\" RENAME TO \"kept\"; "
                    "CREATE VIEW \"Quorrin\" AS SELECT * FROM \"kept\"");
            error = thrown([&] { db.exec("INSERT INTO \"Quorrin\" (\"标题\") VALUES ('a')"); });
        } else {
            {
                Database db(path, key());
                db.exec("DROP TABLE \"分组\"");
            }
            // Opening the connection is outside thrown() on purpose: it must succeed without the
            // table, and the failure has to come from opening the group view that reads it.
            Connection connection;
            connection.open(path, FileKey::builtIn());
            error = thrown([&] { fixture::groupView(connection)->open(); });
        }
    }
    // replace() leaves a message without %1 as it is, where arg() would warn about a missing place
    // marker.
    QCOMPARE(error.message(), QString(message).replace(QStringLiteral("%1"), path));
    QCOMPARE(ErrorAdvice::firstLine(error), line);
    // The advice, the engine's text, and the file unless the text names it.
    const QString text = ErrorAdvice::text(error);
    QVERIFY2(text.startsWith(line + QLatin1Char('\n') + error.message()), qPrintable(text));
    // Either half is enough: the path ends the text on its own line, or the message has named it
    // already, as in "Cannot create %1: File exists".
    QVERIFY2(text.endsWith(QLatin1Char('\n') + path) || error.message().contains(path), qPrintable(text));
}

// No application object is created, so code reached from these tests must not depend on one or on
// an event loop.
QTEST_APPLESS_MAIN(tst_erroradvice)
#include "tst_erroradvice.moc"
