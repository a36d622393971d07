#include "DataFileLock.h"
#include "FileCheck.h"
#include "JournalPlace.h"
#include "MemoIdentity.h"
#include "PasswordDigest.h"
#include "PasswordTries.h"
#include "ProgramRun.h"
#include "Rekey.h"
#include "TestDataFile.h"

#include <QtTest>
#include <sys/resource.h>

// `quorrin --export FILE [--group NAME]` and `quorrin --import FILE [--group NAME]` as a user runs
// them: no window (no window system is there), the password read from standard input when the
// file or its account has one, status 0 with the job done, or 1 with the reason on standard error
// and the data file as it was.
class tst_transfercommandline : public QObject {
    Q_OBJECT

    using Run = ProgramRun;
    static Run run(const QStringList& arguments, const QByteArray& input = {},
                   const std::function<void()>& inChild = {})
    {
        return ProgramRun::of(QStringLiteral(QUORRIN_PROGRAM), arguments, input, inChild);
    }

    static void fill(const TestDataFile& data)
    {
        // The contents hold what a CSV writer must quote or keep: a line feed, double quotes, an
        // ASCII comma next to a full-width one, an empty text and a CRLF. Other tests count on
        // there being three memos.
        data.setMemos({{"2024-01-15", "年终总结", "第一行\n\"引号\"，逗号, comma", 1},
                       {"2024-02-01", "买菜", "", 2},
                       {"2024-03-08", "周会", "议程\r\n1. 进度", 1}});
    }
    static QList<QVariantList> memos(const TestDataFile& data, const FileKey& key = FileKey::builtIn())
    {
        // Reads the group's name rather than its number, so two files compare equal even if they
        // number their groups differently. The LEFT JOIN keeps a memo whose group has no row, with
        // a null name. Ordering by rowid makes the stored order part of the comparison. The key
        // must be the one the file is locked with at that moment.
        return data.rows(
            QStringLiteral("SELECT m.\"日期\", m.\"标题\", m.\"内容\", g.\"分组\" FROM \"Quorrin\" m "
                           "LEFT JOIN \"分组\" g ON g.fz = m.\"分组\" ORDER BY m.rowid"),
            key);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // An unreadable file gives the same empty result as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // On failure QVERIFY leaves just this helper; the calling test carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile is closed as it goes out of scope, so the bytes are on disk before the caller
        // starts the program.
        file.write(bytes);
    }

private slots:
    // Export to CSV, import into an empty file: the same memos, in the same groups.
    void roundTrip()
    {
        TestDataFile source;
        fill(source);
        const QString csv = source.dir() + QStringLiteral("/备忘.csv");
        const Run out = run({"--data", source.dataPath(), "--export", csv});
        QCOMPARE(out.status, 0);
        QVERIFY2(out.out.contains(QStringLiteral("已导出 3 条备忘")), qPrintable(out.out));
        // The mask keeps the two read bits for group and others, and both must be off: memos are
        // private, and so is their export.
        QCOMPARE(QFileInfo(csv).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        TestDataFile target;
        // Starts without memos, so what is found later came from the import alone.
        target.setMemos({});
        const Run in = run({"--data", target.dataPath(), "--import", csv});
        QCOMPARE(in.status, 0);
        QVERIFY2(in.out.contains(QStringLiteral("已导入 3 条备忘")), qPrintable(in.err));
        QCOMPARE(memos(target), memos(source));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments"); // DATA and DIR stand for the data file and its folder
        QTest::addColumn<QByteArray>("csv");        // written to DIR/in.csv first
        QTest::addColumn<QString>("reason");
        const QByteArray good = "日期,标题\n2024-01-01,a\n";
        QTest::newRow("unknown group") << QStringList{"--export", "DIR/a.csv", "--group", "没有这组"} << good
                                       << QStringLiteral("没有名为“没有这组”的分组");
        QTest::newRow("unknown ending")
            << QStringList{"--export", "DIR/a.xlsx"} << good << QStringLiteral(".csv、.md 或 .txt");
        QTest::newRow("unreadable import")
            << QStringList{"--import", "DIR/none.csv"} << good << QStringLiteral("无法读取文件");
        QTest::newRow("malformed csv")
            << QStringList{"--import", "DIR/in.csv"} << QByteArray("日期,标题\n2024-01-01,a\n2024-02-30,b\n")
            << QStringLiteral("第 3 行：日期无法识别：2024-02-30");
        QTest::newRow("import into 全部") << QStringList{"--import", "DIR/in.csv", "--group", "全部"} << good
                                          << QStringLiteral("不能放入“全部”");
        QTest::newRow("both jobs") << QStringList{"--import", "DIR/in.csv", "--export", "DIR/a.csv"} << good
                                   << QStringLiteral("只能用其中一个");
        QTest::newRow("group alone") << QStringList{"--group", "工作"} << good
                                     << QStringLiteral("--group 只能");
        QTest::newRow("no data file") << QStringList{"--export", "DIR/a.csv", "--data", "DIR/none.dat"}
                                      << good << QStringLiteral("数据文件不存在");
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, csv);
        QFETCH(QString, reason);
        TestDataFile data;
        fill(data);
        write(data.dir() + QStringLiteral("/in.csv"), csv);
        QStringList line = {"--data", data.dataPath()};
        for (const QString& argument : arguments)
            line << QString(argument).replace(QStringLiteral("DIR"), data.dir());
        const QByteArray before = data.bytes();
        const Run r = run(line);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(data.bytes(), before);
        QVERIFY(!QFile::exists(data.dir() + QStringLiteral("/a.csv")));
    }

    // An import the disk cannot take, or a data file that cannot be read: standard error says
    // first, in Chinese, what failed and what to do, then the engine's text and the file, and the
    // file is as it was.
    void engineFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("message"); // %1: the data file
        // The kernel refuses every write past the process's file-size limit, as a full disk refuses
        // it; the engine calls that an I/O error, the advice goes by the errno behind it.
        QTest::newRow("a file-size limit reached")
            << "full"
            << QStringLiteral("磁盘空间不足（或文件超出了允许的大小），操作没有完成，也没有写入任何修改。"
                              "请腾出磁盘空间后再试。")
            << "disk I/O error\n%1";
        // A folder under the journal's name: the engine takes it for a journal left behind.
        QTest::newRow("a folder in the journal's place")
            << "journal folder"
            << QStringLiteral(
                   "无法打开数据文件或它的日志文件（它在本机的日志文件夹里）：该位置上是一个文件夹，"
                   "操作没有完成。请移走这个文件夹后再试。")
            << "disk I/O error\n%1";
    }
    void engineFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, advice);
        QFETCH(QString, message);
        TestDataFile data;
        fill(data);
        const QString dataPath = data.dataPath();
        QByteArray csv = "日期,标题,内容,分组\n";
        for (int i = 0; i < 100; ++i)
            csv += "2024-04-01,备忘 " + QByteArray::number(i) + "," + QByteArray(1500, 'x') + ",工作\n";
        const QString csvPath = data.dir() + QStringLiteral("/in.csv");
        write(csvPath, csv);
        const QByteArray before = data.bytes();
        const QList<QVariantList> memosBefore = memos(data);
        const QString journal = JournalPlace::journalPathFor(dataPath);
        if (situation == "journal folder")
            QVERIFY(QDir().mkpath(journal));
        // Room for the file as it is and its journal, not for what the import adds.
        const rlim_t room = 2 * rlim_t(before.size()) + 4096;
        QVERIFY(rlim_t(csv.size()) > 2 * room);
        const rlimit size{room, room};
        const bool full = situation == "full";
        const Run in = run({"--data", dataPath, "--import", csvPath}, {}, [full, size] {
            if (full)
                ::setrlimit(RLIMIT_FSIZE, &size);
        });
        QCOMPARE(in.status, 1);
        QCOMPARE(in.err, advice + '\n' + QString(message).replace("%1", dataPath) + '\n');
        if (situation == "journal folder")
            QVERIFY(QDir(journal).removeRecursively());
        // The engine rolled its change back (the pages it rewrote are encrypted anew, so the bytes
        // differ): the file is sound and holds what it held.
        QCOMPARE(data.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(memos(data), memosBefore);
    }

    // After the third wrong password in a row, here or in the window, the next one is asked for
    // only once a second has passed (then 2, 4 ... seconds, as the login waits: tst_login), the
    // count shared with other programs on the file; the right one clears it.
    void waitsAfterThirdWrong_data()
    {
        QTest::addColumn<bool>("keyed"); // the file locked with the password, else only its account
        QTest::newRow("locked file") << true;
        QTest::newRow("account password") << false;
    }
    void waitsAfterThirdWrong()
    {
        QFETCH(bool, keyed);
        const QString password = QStringLiteral("开门 123");
        TestDataFile data;
        fill(data);
        if (keyed)
            Rekey(data.dataPath(), FileKey::builtIn(), FileKey::forPassword(password),
                  passwordDigest(password))
                .run();
        else
            data.exec(QStringLiteral("UPDATE \"用户表\" SET \"密码\" = '%1'").arg(passwordDigest(password)));
        const QStringList line = {"--data", data.dataPath(), "--export", data.dir() + "/out.md"};
        for (int i = 0; i < 3; ++i) {
            const Run wrong = run(line, "错的\n");
            QCOMPARE(wrong.status, 1);
            QVERIFY2(wrong.err.startsWith(QStringLiteral("密码：")), qPrintable(wrong.err));
        }
        // The third run's end and the next one's start, slow under the sanitizers, must not outlast
        // the wait the next run is to meet: one more wrong try is counted here, made a little ahead
        // of the clock, so the wait of 2 s after it has hardly begun when the right one comes.
        PasswordTries tries(data.dataPath());
        PasswordTries::setClock([] { return QDateTime::currentMSecsSinceEpoch() + 1100; });
        QCOMPARE(tries.begin(), qint64(0));
        PasswordTries::setClock({});
        QCOMPARE(tries.failures(), 4);
        const Run right = run(line, password.toUtf8() + '\n');
        QCOMPARE(right.status, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^密码已连续输错 4 次，请等 [1-4] 秒……\n密码："))
                     .match(right.err)
                     .hasMatch(),
                 qPrintable(right.err));
        const Run again = run(line, "错的\n");
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.startsWith(QStringLiteral("密码：")), qPrintable(again.err));
    }

    void importMakesMissingDataFile_data()
    {
        QTest::addColumn<QString>("data"); // under the test's folder
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("status");
        QTest::newRow("beside the program")
            << "quorrin.dat" << QByteArray("日期,标题\n2024-01-01,第一条\n") << 0;
        QTest::newRow("in a folder still to make")
            << "新的/文件夹/quorrin.dat" << QByteArray("日期,标题\n2024-01-01,第一条\n") << 0;
        // Nothing to import: no file is made either.
        QTest::newRow("faulty import") << "quorrin.dat" << QByteArray("日期,标题\n2024-02-30,坏的\n") << 1;
    }
    // `--import` onto a data file that does not exist yet makes it as the first start of the window
    // does, then imports into it: the memos naming no group go into the first settings' group.
    void importMakesMissingDataFile()
    {
        QFETCH(QString, data);
        QFETCH(QByteArray, csv);
        QFETCH(int, status);
        TestDataFile firstStart;
        QTemporaryDir dir;
        const QString path = dir.filePath(data);
        const QString in = dir.filePath("in.csv");
        write(in, csv);
        const Run r = run({"--data", path, "--import", in});
        QCOMPARE(r.status, status);
        QCOMPARE(QFileInfo::exists(path), status == 0);
        if (status != 0)
            return;
        QVERIFY2(r.out.contains(QStringLiteral("已导入 1 条备忘")), qPrintable(r.out + r.err));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const FileCheck made(path);
        const FileCheck fresh(firstStart.dataPath());
        for (const QString& table :
             {QStringLiteral("用户表"), QStringLiteral("初始化"), QStringLiteral("分组")})
            // The import's write gave the groups their identities, which a file only read has not.
            QCOMPARE(made.tableRows(table, MemoIdentity::columns()),
                     fresh.tableRows(table, MemoIdentity::columns()));
        const QList<QVariantList> memos = made.tableRows("Quorrin");
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos[0].mid(1, 2), (QVariantList{"2024-01-01", "第一条"}));
        QCOMPARE(memos[0][4], QVariant(1)); // "工作", the group a first start shows
    }

    // Importing writes, so it waits for a running Quorrin to let go of the file; export only reads.
    void importRefusedWhileFileInUse()
    {
        TestDataFile data;
        fill(data);
        const QString csv = data.dir() + QStringLiteral("/in.csv");
        write(csv, "日期,标题\n2024-01-01,a\n");
        // This process holds the lock in place of an open window. It stays in scope to the end, so
        // the export below meets the same lock and must still succeed.
        DataFileLock running(data.dataPath());
        QVERIFY(running.tryLock());
        const QByteArray before = data.bytes();
        const Run in = run({"--data", data.dataPath(), "--import", csv});
        QCOMPARE(in.status, 1);
        QVERIFY2(in.err.contains(QStringLiteral("正在使用数据文件")), qPrintable(in.err));
        QCOMPARE(data.bytes(), before);
        QCOMPARE(run({"--data", data.dataPath(), "--export", data.dir() + "/a.md", "--group", "工作"}).status,
                 0);
    }

    void password_data()
    {
        QTest::addColumn<bool>("keyed"); // the file locked with the password, else only its account
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("status");
        QTest::newRow("locked, right") << true << QByteArray("开门 123\n") << 0;
        // The right password cut off at its space. Together with the row above, it shows that the
        // whole line counts, space included.
        QTest::newRow("locked, wrong") << true << QByteArray("开门\n") << 1;
        QTest::newRow("locked, nothing typed") << true << QByteArray() << 1;
        QTest::newRow("account, right") << false << QByteArray("开门 123\n") << 0;
        QTest::newRow("account, wrong") << false << QByteArray("x\n") << 1;
    }
    // The password comes from the terminal, or from standard input when that is a pipe.
    void password()
    {
        QFETCH(bool, keyed);
        QFETCH(QByteArray, typed);
        QFETCH(int, status);
        const QString password = QStringLiteral("开门 123");
        TestDataFile data;
        fill(data);
        // Stays the built-in key in the account rows, where the file itself is not locked with the
        // password.
        FileKey key = FileKey::builtIn();
        if (keyed) {
            key = FileKey::forPassword(password);
            Rekey(data.dataPath(), FileKey::builtIn(), key, passwordDigest(password)).run();
        } else {
            // Stores just the digest in the account's row; the file still opens with the built-in
            // key.
            data.exec(QStringLiteral("UPDATE \"用户表\" SET \"密码\" = '%1'").arg(passwordDigest(password)));
        }
        const QString csv = data.dir() + QStringLiteral("/in.csv");
        write(csv, "日期,标题,分组\n2024-01-01,新的,工作\n");
        const QString md = data.dir() + QStringLiteral("/out.md");
        const Run out = run({"--data", data.dataPath(), "--export", md}, typed);
        QCOMPARE(out.status, status);
        // The prompt goes to standard error even when the password is piped in, and must come
        // before other messages there.
        QVERIFY2(out.err.startsWith(QStringLiteral("密码：")), qPrintable(out.err));
        // A refused password must not leave an output file behind, not even an empty one.
        QCOMPARE(QFile::exists(md), status == 0);
        if (status != 0) {
            QVERIFY2(out.err.contains(QStringLiteral("密码不对")), qPrintable(out.err));
            return;
        }
        QVERIFY(QString::fromUtf8(fileBytes(md)).contains(QStringLiteral("## 年终总结")));
        // A new process remembers nothing of the export, so the password is typed again.
        QCOMPARE(run({"--data", data.dataPath(), "--import", csv}, typed).status, 0);
        // Three memos from fill() and one imported make 4. Reading them with key also shows that
        // the import left the file locked as it was.
        QCOMPARE(memos(data, key).size(), 4);
    }
};

QTEST_GUILESS_MAIN(tst_transfercommandline)
#include "tst_transfercommandline.moc"
