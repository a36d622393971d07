/*
 * Exercises the backup classes on real encrypted files; the tests that touch files work in a
 * QTemporaryDir, removed when they return. Such a test typically builds a fresh data file, fills
 * it with a known number of memos, makes or plants backups beside it, and then compares counts,
 * names, keys, permissions or raw bytes with what it expects. The memo counts also tell a restored
 * file from the one it replaced. Rotation is tested first as a choice among times alone, then on
 * the files of a folder. Expected lists of backups run newest first, as the folder's own list
 * does.
 */
#include "BackupCopy.h"
#include "BackupFolder.h"
#include "BackupRekey.h"
#include "BackupRestore.h"
#include "Compactor.h"
#include "ComputerId.h"
#include "DamagedFile.h"
#include "DataFixture.h"
#include "FileDamage.h"
#include "FileKey.h"
#include "MemoSession.h"
#include "Rekey.h"

#include <QtTest>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The automatic backups' folder: checked, owner-only copies named by time, keyed as the data file,
// the rotation's choice of what to keep, and failures that leave the data file alone.
class tst_backups : public QObject {
    Q_OBJECT

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }
    // A backup's name as this computer makes it: its time, then the computer's digits.
    static QString ours(const QString& time)
    {
        // The time must come in the file name's form already: "2026-12-13_090000" gives
        // "2026-12-13_090000_", the digits and ".dat".
        return time + "_" + BackupFolder::shortId(ComputerId::get()) + ".dat";
    }
    static QList<QDateTime> times(const QStringList& texts)
    {
        // Keeps the order given, which matters for expected lists, since QCOMPARE compares lists
        // element by element.
        QList<QDateTime> result;
        for (const QString& t : texts)
            result << at(t);
        return result;
    }
    static QStringList days(const QDate& from, const QDate& to)
    {
        // Both ends count and the result runs oldest first: 11-29 to 12-13 gives fifteen entries.
        QStringList result;
        for (QDate d = from; d <= to; d = d.addDays(1))
            result << d.toString("yyyy-MM-dd") + " 09:00";
        return result;
    }
    static QByteArray bytesOf(const QString& path)
    {
        // A file that cannot be opened gives the same empty array as an empty file, so a
        // comparison with known content also catches a missing one.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList namesIn(const BackupFolder& folder)
    {
        // Names come in the order of list(), and the callers compare that order too, not just
        // which names are there.
        QStringList names;
        for (const BackupFolder::Backup& b : folder.list())
            names << QFileInfo(b.path).fileName();
        return names;
    }
    // Keys of their own at a low cost, so that a test derives them quickly.
    static FileKey oldPassword() { return FileKey("原来的密码", 4000); }
    static FileKey newPassword() { return FileKey("新密码", 4000); }
    static FileKey otherPassword() { return FileKey("另一个密码", 4000); }
    static QString digestOf(const QString& path, const FileKey& key)
    {
        Database db(path, key);
        Statement select(db, "SELECT \"密码\" FROM \"用户表\"");
        return select.step() ? select.columnText(0) : QString();
    }
    static void fill(const QString& path, const FileKey& key, int memos)
    {
        Database db(path, key);
        // One transaction holds all the rows. Calls add up, since nothing is deleted first: 7
        // memos and then 5 leave 12, which the restore test relies on.
        db.exec("BEGIN");
        for (int i = 0; i < memos; ++i) {
            Statement insert(
                db, "INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\") VALUES (?, ?, ?, 1)");
            // i % 28 + 1 stays within the month: i = 27 gives 2026-12-28 and i = 28 starts again
            // at 2026-12-01.
            insert.bindText(1, QString("2026-12-%1").arg(i % 28 + 1, 2, 10, QChar('0')));
            insert.bindText(2, QString("备忘 %1").arg(i));
            // 2,000 characters a memo make the file span many pages, which the tests with damaged
            // pages and with the file-size limit need.
            insert.bindText(3, QString(2000, QChar(u'文')));
            insert.run();
        }
        db.exec("COMMIT");
    }

    // Damages the data file at path as fixture::damageFile does, or makes it keyed otherwise ("key")
    // or without a table ("table").
    static void damageFile(const QString& path, const QString& damage)
    {
        if (damage != "key" && damage != "table") {
            // Inside the class the method's name hides the fixture's function, so the call must be
            // qualified; without that the method would look for itself.
            fixture::damageFile(path, damage);
            return;
        }
        if (damage == "table") {
            // The temporary Database is gone at the end of the statement, so the file is at rest
            // before a test reads its bytes.
            Database(path, FileKey::builtIn()).exec("DROP TABLE \"分组\"");
            return;
        }
        // The file is deleted and a new one made under the other key, so its memos are gone too;
        // this suits a test that looks only at how opening fails.
        QFile::remove(path);
        Database(path, QByteArray("another key"), Database::Mode::Create).exec(fixture::kFreshFileSql);
    }

private slots:
    void rotation_data()
    {
        // The times taken may come in any order; those kept are newest first. The expected lists
        // fit a choice of the newest backup in each of the last seven days, four weeks and twelve
        // months that hold one, where a single backup may serve for a day, a week and a month at
        // once.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a day's several backups: the newest")
            << QStringList{"2026-12-13 09:00", "2026-12-13 18:00", "2026-12-13 12:00"} << "2026-12-13 18:00"
            << QStringList{"2026-12-13 18:00"};
        // 2025-12-20 lies in the thirteenth calendar month back and still stays: what counts is
        // the periods with a backup in them, not those of the calendar.
        QTest::newRow("scattered days, all kept")
            << QStringList{"2026-12-13 09:00", "2026-12-01 09:00", "2026-06-15 09:00", "2025-12-20 09:00"}
            << "2026-12-13 09:00"
            << QStringList{"2026-12-13 09:00", "2026-12-01 09:00", "2026-06-15 09:00", "2025-12-20 09:00"};
        // 2026-12-13 is a Sunday: the weeks end on 12-13, 12-06 and 11-29.
        QTest::newRow("fifteen days in a row")
            << days(QDate(2026, 11, 29), QDate(2026, 12, 13)) << "2026-12-13 09:00"
            << QStringList{"2026-12-13 09:00", "2026-12-12 09:00", "2026-12-11 09:00", "2026-12-10 09:00",
                           "2026-12-09 09:00", "2026-12-08 09:00", "2026-12-07 09:00", "2026-12-06 09:00",
                           "2026-11-30 09:00", "2026-11-29 09:00"};
        // 712 daily backups come down to 21: the seven days 12-13 to 12-07, the week ends 12-06,
        // 11-29 and 11-22, and the last days of November back to January. 12-13 serves as day,
        // week and month, so only three more weeks and eleven more months are added; 2025-12-31
        // would be the thirteenth month and goes.
        QTest::newRow("two years, one a day")
            << days(QDate(2025, 1, 1), QDate(2026, 12, 13)) << "2026-12-13 09:00"
            << QStringList{"2026-12-13 09:00", "2026-12-12 09:00", "2026-12-11 09:00", "2026-12-10 09:00",
                           "2026-12-09 09:00", "2026-12-08 09:00", "2026-12-07 09:00", "2026-12-06 09:00",
                           "2026-11-30 09:00", "2026-11-29 09:00", "2026-11-22 09:00", "2026-10-31 09:00",
                           "2026-09-30 09:00", "2026-08-31 09:00", "2026-07-31 09:00", "2026-06-30 09:00",
                           "2026-05-31 09:00", "2026-04-30 09:00", "2026-03-31 09:00", "2026-02-28 09:00",
                           "2026-01-31 09:00"};
        // Twelve monthly backups made while the clock said 2038 take no place of the real days'.
        QStringList ahead;
        // Counts down from December, so that the list is newest first like the expected result.
        for (int month = 12; month >= 1; --month)
            ahead << QString("2038-%1-01 09:00").arg(month, 2, 10, QChar('0'));
        QTest::newRow("a clock once ahead, then the real day")
            << ahead + QStringList{"2026-12-13 09:00"} << "2026-12-13 09:00"
            << ahead + QStringList{"2026-12-13 09:00"};
        // The same ten real backups stay as in the fifteen-day row without the 2038 ones: backups
        // later than now stay out of the counting.
        QTest::newRow("a clock once ahead, then fifteen real days")
            << ahead + days(QDate(2026, 11, 29), QDate(2026, 12, 13)) << "2026-12-13 09:00"
            << ahead + QStringList{"2026-12-13 09:00", "2026-12-12 09:00", "2026-12-11 09:00",
                                   "2026-12-10 09:00", "2026-12-09 09:00", "2026-12-08 09:00",
                                   "2026-12-07 09:00", "2026-12-06 09:00", "2026-11-30 09:00",
                                   "2026-11-29 09:00"};
        // The 18:00 backup lies after now, so it does not pass for the day's newest and 09:00
        // stays as well. In the first row now is 18:00, and the earlier backups of that day go.
        QTest::newRow("a clock hours ahead the same day")
            << QStringList{"2026-12-13 18:00", "2026-12-13 09:00", "2026-12-12 09:00"} << "2026-12-13 09:00"
            << QStringList{"2026-12-13 18:00", "2026-12-13 09:00", "2026-12-12 09:00"};
        // No backup lies at or before now, so there is nothing to choose among and both stay.
        QTest::newRow("every backup ahead of the clock")
            << QStringList{"2038-02-01 09:00", "2038-01-01 09:00"} << "2026-12-13 09:00"
            << QStringList{"2038-02-01 09:00", "2038-01-01 09:00"};
    }
    void rotation()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, now);
        QFETCH(QStringList, kept);
        // Tests the choice by itself, on times without files; the order of the result is compared
        // too.
        QCOMPARE(BackupFolder::kept(times(taken), at(now)), times(kept));
    }

    // A backup is a checked copy in "<base>-备份", named by its time, owner-only, holding every
    // memo; rotation then removes what it does not keep, and a copy left half-made.
    void backupAndRotate()
    {
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 30);
        const BackupFolder folder(data);
        QCOMPARE(folder.path(), dir.filePath("quorrin-备份"));
        const QString made = folder.backUp(FileKey::builtIn(), at("2026-12-13 09:00"));
        QCOMPARE(made, dir.filePath("quorrin-备份/" + ours("2026-12-13_090000")));
        // Earlier days' backups, and a copy a kill left half-made.
        for (QDate d(2026, 11, 29); d < QDate(2026, 12, 13); d = d.addDays(1))
            QVERIFY(QFile::copy(made, folder.path() + "/" + d.toString("yyyy-MM-dd") + "_090000.dat"));
        QFile leftover(folder.path() + "/" + BackupFolder::partNameFor("2026-12-13_100000.dat"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QVERIFY(folder.hasBackupOn(QDate(2026, 12, 13)));
        QVERIFY(!folder.hasBackupOn(QDate(2026, 12, 14)));

        // Fifteen backups stand here, 11-29 to 12-13, and ten stay, as in the fifteen-day row of
        // rotation_data. The five returned are backups only, though the half-made copy goes too.
        // The planted names lack a computer's digits and count all the same.
        QCOMPARE(folder.rotate(at("2026-12-13 09:00"), FileKey::builtIn()).size(), 5);
        // Hidden files are listed as well, so a half-made copy left behind would make eleven,
        // whatever its name.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 10);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder.path()).constData(), &st), 0);
        // The mask drops the file type, which stat puts in the same field as the permissions.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(BackupCopy::check(made, FileKey::builtIn()), 30);
        QCOMPARE(folder.list().first().size, QFileInfo(data).size());
    }

    // A file locked with a password has backups that open with the password and nothing else.
    void lockedFileBackup()
    {
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 3);
        const FileKey password = FileKey::forPassword("芝麻开门");
        // Re-keys the data file in place, so from here on backUp has to be given the password.
        Rekey(data, FileKey::builtIn(), password, "digest").run();
        const QString backup = BackupFolder(data).backUp(password, at("2026-12-13 09:00"));
        QVERIFY(!BackupCopy::memoCount(backup, FileKey::builtIn()));
        // The password without its last character: a near miss must fail like any other wrong key.
        QVERIFY(!BackupCopy::memoCount(backup, FileKey::forPassword("芝麻开")));
        QCOMPARE(BackupCopy::check(backup, password), 3);
    }

    // A backup that cannot be made throws and leaves the data file and the folder as they were;
    // one stopped by its progress leaves nothing.
    void failureLeavesDataAlone_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a file in the folder's place") << "file";
        QTest::newRow("the disk fills up") << "file-size limit";
        QTest::newRow("a read-only folder") << "read-only";
        QTest::newRow("stopped by its progress") << "stopped";
    }
    void failureLeavesDataAlone()
    {
        QFETCH(QString, obstacle);
        // Permission bits do not hold back the superuser: the backup would succeed and the row
        // would fail for a reason that has nothing to do with the code under test.
        if (obstacle == "read-only" && ::geteuid() == 0)
            QSKIP("the superuser writes into a read-only folder");
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 200);
        const QByteArray before = bytesOf(data);
        const BackupFolder folder(data);
        if (obstacle == "file") {
            QFile inTheWay(folder.path());
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        } else {
            // The folder is made beforehand, so that the listing at the end looks at a folder that
            // exists and must be empty.
            QVERIFY(QDir().mkdir(folder.path()));
        }
        if (obstacle == "read-only")
            QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0500) == 0);
        // The limit in force is read for every obstacle, because it is set back for all of them
        // below.
        rlimit size{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &size), 0);
        if (obstacle == "file-size limit") {
            // A write past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error instead, which the backup can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered, since a process without privileges could not raise
            // the hard one again. 200 memos of 2,000 characters need far more than 64 KiB, so the
            // copy runs into the limit.
            const rlimit small{64 * 1024, size.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        QString made;
        bool failed = false;
        try {
            // The progress callback asks for a stop by returning false, so the "stopped" row stops
            // at the first call.
            made = folder.backUp(FileKey::builtIn(), at("2026-12-13 09:00"),
                                 [&](qint64, qint64) { return obstacle != "stopped"; });
        } catch (const DataError& e) {
            failed = true;
            qInfo("%s", e.what());
        }
        // Set back before the first check: a failing QCOMPARE returns from the test, and a limit
        // left low would make later tests fail.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &size), 0);
        // Being stopped is no error: backUp then returns an empty path and does not throw.
        QCOMPARE(failed, obstacle != "stopped");
        QVERIFY(made.isEmpty());
        QCOMPARE(bytesOf(data), before);
        // With a file in the folder's place there is no folder to list. In the other rows not even
        // a hidden part of a copy may remain.
        if (obstacle != "file")
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // Rotation on the folder's files: the backup just made is never removed, whatever the clock
    // said before; a name in the hour summer time skips is a backup like any other; the newest
    // backup under the file's key stays.
    void rotateFiles_data()
    {
        QTest::addColumn<QString>("timeZone");
        QTest::addColumn<QStringList>("planted");   // "p:" before a name: keyed with the password
        QTest::addColumn<QString>("now");           // the backup made, then rotation at its time
        QTest::addColumn<bool>("passwordKey");      // rotation told the file's key is the password
        QTest::addColumn<QStringList>("remaining"); // HERE: the backup made, this computer's
        QStringList ahead;
        for (int month = 12; month >= 1; --month)
            ahead << QString("2038-%1-01_090000.dat").arg(month, 2, 10, QChar('0'));
        QTest::newRow("the day's backup after a clock once ahead")
            << "UTC" << ahead << "2026-12-13 09:00" << false << ahead + QStringList{"HERE 2026-12-13_090000"};
        // Berlin's clocks go from 02:00 to 03:00 on 2026-03-29, so 02:30 does not exist there. The
        // name still counts as that day's earlier backup and gives way to the one of 10:00.
        QTest::newRow("a name in the hour summer time skips, rotated")
            << "Europe/Berlin" << QStringList{"2026-03-29_023000.dat", "2026-03-28_090000.dat"}
            << "2026-03-29 10:00" << false << QStringList{"HERE 2026-03-29_100000", "2026-03-28_090000.dat"};
        // A day later the same name is the newest of its own day, and stays.
        QTest::newRow("a name in the hour summer time skips, kept")
            << "Europe/Berlin" << QStringList{"2026-03-29_023000.dat"} << "2026-03-30 09:00" << false
            << QStringList{"HERE 2026-03-30_090000", "2026-03-29_023000.dat"};
        QStringList monthly;
        for (int month = 11; month >= 1; --month)
            monthly << QString("2026-%1-15_090000.dat").arg(month, 2, 10, QChar('0'));
        // The new backup and the eleven monthly ones fill twelve months, so 2025-12-15 goes as the
        // thirteenth. 2025-11-15 is older still and stays only as the newest one that opens with
        // the password, which rotation is told is the file's key.
        QTest::newRow("the newest backup under the file's key")
            << "UTC" << monthly + QStringList{"2025-12-15_090000.dat", "p:2025-11-15_090000.dat"}
            << "2026-12-13 09:00" << true
            << QStringList{"HERE 2026-12-13_090000"} + monthly + QStringList{"2025-11-15_090000.dat"};
    }
    void rotateFiles()
    {
        QFETCH(QString, timeZone);
        QFETCH(QStringList, planted);
        QFETCH(QString, now);
        QFETCH(bool, passwordKey);
        QFETCH(QStringList, remaining);
        // A null value means that TZ was not set, an empty one that it was set to nothing; the
        // guard below keeps the two apart.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", timeZone.toUtf8());
        ::tzset();
        // Runs on each way out, also when a failing check returns early, so that the zone does not
        // carry over into later tests.
        const auto restoreZone = qScopeGuard([&] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            ::tzset();
        });
        // Where the zone's data is not installed there is no gap at 02:30 and the Berlin rows
        // would prove nothing, so the gap itself is checked first.
        if (timeZone == "Europe/Berlin")
            QVERIFY(!QDateTime::fromString("2026-03-29 02:30", "yyyy-MM-dd HH:mm").isValid());

        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 2);
        // A second copy under the password, the source for the names marked "p:".
        const QString locked = dir.filePath("locked.dat");
        QVERIFY(QFile::copy(data, locked));
        Rekey(locked, FileKey::builtIn(), oldPassword(), "digest").run();
        const BackupFolder folder(data);
        QVERIFY(QDir().mkdir(folder.path()));
        QStringList names;
        for (const QString& name : planted) {
            const bool password = name.startsWith("p:");
            // "p:2025-11-15_090000.dat" loses its first two characters and is copied from locked;
            // an unmarked name is taken whole and copied from data.
            names << name.mid(password ? 2 : 0);
            QVERIFY(QFile::copy(password ? locked : data, folder.path() + "/" + names.last()));
        }
        // Checks before the rotation that each planted name is recognised as a backup, the one in
        // the skipped hour included, and that the list is newest first.
        QCOMPARE(namesIn(folder), names);

        // "HERE 2026-12-13_090000" without its first five characters is the time that ours()
        // takes. The digits differ from computer to computer, so the table cannot spell them out.
        for (QString& name : remaining)
            if (name.startsWith("HERE "))
                name = ours(name.mid(5));
        // at() reads the time in the zone set above. backUp and rotate get the same time, so the
        // backup just made is not ahead of the clock.
        folder.backUp(FileKey::builtIn(), at(now));
        folder.rotate(at(now), passwordKey ? oldPassword() : FileKey::builtIn());
        QCOMPARE(namesIn(folder), remaining);
    }

    // Setting a password re-keys every backup that opens with the old key or the built-in one,
    // each through a checked copy renamed over it, with the new digest; a backup under another
    // key stays as it is, and one that cannot be re-keyed keeps its key and is reported.
    void rekeyBackups_data()
    {
        QTest::addColumn<bool>("fromPassword");   // the data file had a password before
        QTest::addColumn<QStringList>("backups"); // newest first
        QTest::addColumn<int>("stopAfter");       // the progress stops the work after so many; 0: never
        QTest::addColumn<QStringList>("after");   // the key each opens with afterwards
        QTest::addColumn<QStringList>("left");    // those reported left, with the key they open with
        QTest::newRow("the first password") << false << QStringList{"built-in", "built-in", "built-in"} << 0
                                            << QStringList{"new", "new", "new"} << QStringList{};
        // Taken by position: built-in and old become new, other and new stay untouched, damaged
        // and hard link keep the built-in key. An entry in left is the position and the key that
        // still opens the backup, so "4 built-in" is the damaged one.
        QTest::newRow("every kind of backup")
            << true << QStringList{"built-in", "old", "other", "new", "damaged", "hard link"} << 0
            << QStringList{"new", "new", "other", "new", "built-in", "built-in"}
            << QStringList{"4 built-in", "5 built-in"};
        // The work stops once one backup is done, so positions 1 and 2 are reported with the keys
        // they had.
        QTest::newRow("stopped after the first")
            << true << QStringList{"old", "built-in", "old"} << 1 << QStringList{"new", "built-in", "old"}
            << QStringList{"1 built-in", "2 old"};
    }
    void rekeyBackups()
    {
        QFETCH(bool, fromPassword);
        QFETCH(QStringList, backups);
        QFETCH(int, stopAfter);
        QFETCH(QStringList, after);
        QFETCH(QStringList, left);
        const QStringList keyNames = {"built-in", "new", "old", "other"};
        // States that name no key, "damaged" and "hard link", fall through to the built-in key,
        // which is the one those copies have.
        const auto keyOf = [](const QString& name) {
            return name == "old"     ? oldPassword()
                   : name == "other" ? otherPassword()
                   : name == "new"   ? newPassword()
                                     : FileKey::builtIn();
        };
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 20);
        const BackupFolder folder(data);
        QVERIFY(QDir().mkdir(folder.path()));
        // The hard link's other name goes here, so that it does not add to the folder's files
        // counted at the end.
        QTemporaryDir elsewhere;
        QStringList paths;
        QList<QByteArray> before;
        for (int i = 0; i < backups.size(); ++i) {
            // Day 20 for the first and one day less for each next keeps the list newest first: six
            // backups run from 12-20 to 12-15. The day is not padded, so the names keep their form
            // for up to eleven backups.
            paths << folder.path() + QString("/2026-12-%1_090000.dat").arg(20 - i);
            QVERIFY(QFile::copy(data, paths.last()));
            const QString state = backups[i];
            if (keyNames.contains(state) && state != "built-in")
                Rekey(paths.last(), FileKey::builtIn(), keyOf(state), "digest " + state).run();
            if (state == "damaged") {
                // The last page no longer decrypts: the schema still reads with the built-in key.
                QFile file(paths.last());
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.seek(file.size() - 512));
                file.write(QByteArray(512, 'x'));
                file.close();
                // The copy must still pass for one under the built-in key, so that the failure
                // comes from its damaged page and not from the key.
                QVERIFY(BackupCopy::opens(paths.last(), FileKey::builtIn()));
            }
            // Gives the same file a second name. Renaming a re-keyed copy over the first name
            // would leave the other with the old content, so this backup is expected to be left
            // alone.
            if (state == "hard link")
                QVERIFY(::link(QFile::encodeName(paths.last()).constData(),
                               QFile::encodeName(elsewhere.filePath("link.dat")).constData()) == 0);
            // Read once the state is set up, so that the later comparison is with the bytes that
            // run() found.
            before << bytesOf(paths.last());
        }

        BackupRekey rekey(data, fromPassword ? oldPassword() : FileKey::builtIn(), newPassword(),
                          "new digest");
        rekey.run([&](qint64 done, qint64 total) {
            // On failure QCOMPARE returns without a value, which a lambda returning bool cannot
            // do, so it sits in a lambda of its own.
            [&] {
                QCOMPARE(total, qint64(backups.size()));
            }();
            // With stopAfter 1 the call with done = 1 gives false and ends the work; with 0 it
            // goes on to the end.
            return stopAfter == 0 || done < stopAfter;
        });

        QStringList reported;
        for (const BackupRekey::Left& l : rekey.left()) {
            reported << QString("%1 %2")
                            .arg(paths.indexOf(l.backup.path))
                            .arg(l.opens == BackupRekey::Opens::BuiltIn ? "built-in" : "old");
            // A backup left because the work was stopped carries no reason; one that could not be
            // re-keyed does.
            QCOMPARE(l.reason.isEmpty(), stopAfter > 0);
        }
        QCOMPARE(reported, left);
        // Backups under the new key from the start do not count: with every kind of backup three
        // end up new and one was new before, which makes two.
        QCOMPARE(rekey.rekeyed(), int(after.count("new") - backups.count("new")));
        for (int i = 0; i < backups.size(); ++i) {
            // Gathers the keys that open the backup. Exactly one must, so a re-keyed backup may no
            // longer open with its former key.
            QStringList opens;
            for (const QString& name : keyNames)
                if (BackupCopy::opens(paths[i], keyOf(name)))
                    opens << name;
            QCOMPARE(opens, QStringList{after[i]});
            if (after[i] == "new" && backups[i] != "new") {
                QCOMPARE(BackupCopy::check(paths[i], newPassword()), 20);
                QCOMPARE(digestOf(paths[i], newPassword()), QString("new digest"));
                // Qt's permissions take one hex digit each for owner, user, group and others;
                // 0x0077 covers the last two, which must have no access.
                QCOMPARE(QFileInfo(paths[i]).permissions() & 0x0077, QFileDevice::Permissions());
            } else {
                // Backups that were not re-keyed must be the same byte for byte, not merely open
                // with the same key.
                QCOMPARE(bytesOf(paths[i]), before[i]);
            }
        }
        // No copy is left behind, hidden or not.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 backups.size());

        QCOMPARE(rekey.removeLeft(), QStringList());
        // The number before the space is the position in paths: "4 built-in" leads to paths[4].
        for (const QString& l : left)
            QVERIFY(!QFile::exists(paths[l.section(' ', 0, 0).toInt()]));
    }

    // A restore puts a copy of the backup in the data file's place and leaves the backup as it was;
    // stopped by its progress it leaves the data file as it was. No copy is left beside it.
    void restore_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("completed") << false;
        QTest::newRow("stopped") << true;
    }
    void restore()
    {
        QFETCH(bool, stop);
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 7);
        const QString backup = BackupFolder(data).backUp(FileKey::builtIn(), at("2026-12-13 09:00"));
        const QByteArray backupBytes = bytesOf(backup);
        // Written after the backup, so the data file holds 12 memos and the backup 7, and the
        // count shows which content is in place.
        fill(data, FileKey::builtIn(), 5);
        const QByteArray before = bytesOf(data);
        QList<Compactor::Step> steps;
        BackupRestore restore(data, backup, FileKey::builtIn());
        const bool done =
            restore.run([&](Compactor::Step s) { steps << s; }, [&](qint64, qint64) { return !stop; });
        // A stop is told by the return value, not by an exception.
        QCOMPARE(done, !stop);
        QCOMPARE(restore.replaced(), !stop);
        QCOMPARE(BackupCopy::check(data, FileKey::builtIn()), stop ? 12 : 7);
        // The order of the steps matters: a leftover copy goes before the export writes a new one,
        // the rename waits for the finished export, and the folder is synced last because the
        // rename is a change to the folder.
        if (stop)
            QCOMPARE(bytesOf(data), before);
        else
            QCOMPARE(steps, (QList<Compactor::Step>{Compactor::Step::RemoveLeftover, Compactor::Step::Export,
                                                    Compactor::Step::Rename, Compactor::Step::SyncFolder}));
        QCOMPARE(bytesOf(backup), backupBytes);
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(data)));
        QCOMPARE(QFileInfo(data).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Opening a file as the program does fails; the failure shows damage when the file is cut off
    // or malformed, not when it merely refuses the key or lacks a table.
    void damageShown_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cut to half") << "half" << true;
        QTest::newRow("last page cut short") << "short page" << true;
        QTest::newRow("cut inside the first page") << "first page" << true;
        QTest::newRow("cut to nothing") << "empty" << true;
        QTest::newRow("junk over a table's page") << "junk page" << true;
        // The first page of an encrypted file holds the salt from which the key is derived, so
        // junk there looks like a wrong key and does not show as damage.
        QTest::newRow("junk over the first page") << "junk first page" << false;
        QTest::newRow("another key") << "key" << false;
        QTest::newRow("a table missing") << "table" << false;
    }
    void damageShown()
    {
        QFETCH(QString, damage);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 100);
        damageFile(data, damage);
        // Read after the damage is done: neither the failed open nor the search for damage may
        // change the file.
        const QByteArray before = bytesOf(data);
        MemoSession session(data);
        // Stays empty unless open() throws, which tells a file that opened from a failure that
        // shows no damage. The check for a value below must come before it is read.
        std::optional<bool> found;
        try {
            session.open();
        } catch (const DataError& e) {
            found = FileDamage::shows(e, data, FileKey::builtIn());
        }
        QVERIFY2(found, "the file opened");
        QCOMPARE(*found, shown);
        QCOMPARE(bytesOf(data), before);
    }

    void keptName_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("kept");
        // The ending .dat is dropped, the mark and the time are added, and .dat follows again;
        // 09:05 becomes 090500.
        QTest::newRow(".dat") << "quorrin.dat" << QStringList() << "quorrin-损坏-2026-12-13_090500.dat";
        // An ending other than .dat stays as part of the name.
        QTest::newRow("another ending") << "备忘.db" << QStringList() << "备忘.db-损坏-2026-12-13_090500.dat";
        // The first name has no number and the next one ends in -2, so with both taken the third
        // ends in -3.
        QTest::newRow("name taken") << "quorrin.dat"
                                    << QStringList{"quorrin-损坏-2026-12-13_090500.dat",
                                                   "quorrin-损坏-2026-12-13_090500-2.dat"}
                                    << "quorrin-损坏-2026-12-13_090500-3.dat";
    }
    void keptName()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, taken);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        for (const QString& name : taken) {
            // An empty file is enough to take a name. The data file itself is not made, since the
            // result depends on names alone.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The folder is needed to see which names are taken, but the result is the bare name
        // without it.
        QCOMPARE(FileDamage::keptName(dir.filePath(data), QDateTime(QDate(2026, 12, 13), QTime(9, 5))), kept);
    }

    // A restore that keeps the replaced file renames it beside the restored one, whole; a kept
    // name already taken is never written over, and the data file then stays as it was.
    void restoreKeepsReplaced_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("kept") << false;
        QTest::newRow("name taken") << true;
    }
    void restoreKeepsReplaced()
    {
        QFETCH(bool, nameTaken);
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        fill(data, FileKey::builtIn(), 7);
        const QString backup = BackupFolder(data).backUp(FileKey::builtIn(), at("2026-12-13 09:00"));
        fill(data, FileKey::builtIn(), 5);
        // Cut only after the backup was made, so the backup still holds its 7 memos whole.
        damageFile(data, "half");
        const QByteArray damaged = bytesOf(data);
        const QString kept = dir.filePath("kept.dat");
        if (nameTaken) {
            QFile other(kept);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("another file");
        }
        BackupRestore restore(data, backup, FileKey::builtIn());
        // Given as a bare name: the replaced file is expected in the data file's own folder.
        restore.keepReplacedAs("kept.dat");
        bool failed = false;
        try {
            QVERIFY(restore.run());
        } catch (const DataError& e) {
            failed = true;
            qInfo("%s", e.what());
        }
        QCOMPARE(failed, nameTaken);
        QCOMPARE(restore.replaced(), !nameTaken);
        // The replaced file is kept byte for byte, damage included. Where the name was taken, the
        // file that had it keeps its own content.
        QCOMPARE(bytesOf(kept), nameTaken ? QByteArray("another file") : damaged);
        // After the failure the damaged file is still in place; otherwise the 7 memos of the
        // backup are there, not the 12 written in all.
        if (nameTaken)
            QCOMPARE(bytesOf(data), damaged);
        else
            QCOMPARE(BackupCopy::check(data, FileKey::builtIn()), 7);
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(data)));
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_backups)
#include "tst_backups.moc"
