#include "DataFileLock.h"
#include "FileKey.h"
#include "MemoSession.h"
#include "PasswordDigest.h"
#include "ProgramRun.h"
#include "Rekey.h"
#include "TableView.h"
#include "TestDataFile.h"

#include <QtTest>

// `quorrin --merge FILE` as a user runs it: another copy of the data file, edited apart, is merged
// in without a window; the copy opens with the data file's key, the built-in one or the password
// typed on standard input, and is never written. Status 0 with one line of what came in, or 1 with
// the reason in Chinese and the data file as it was.
class tst_mergecommandline : public QObject {
    Q_OBJECT

    static ProgramRun run(const QStringList& arguments, const QByteArray& input = {})
    {
        return ProgramRun::of(QStringLiteral(QUORRIN_PROGRAM), arguments, input);
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Through the data layer as the window writes: the memo titled title gets content, or a new
    // memo is added with that title when none has it.
    static void write(const QString& path, const FileKey& key, const QString& title, const QString& content)
    {
        MemoSession session(path, key);
        session.open();
        TableView& memos = session.memos();
        memos.setFilter(Filter());
        const int field = memos.fieldIndex(QStringLiteral("标题"));
        int row = 0;
        while (row < memos.recordCount() && memos.valueAt(row, field).toString() != title)
            ++row;
        if (row < memos.recordCount()) {
            memos.moveTo(row + 1);
            memos.edit();
        } else {
            memos.insert();
            memos.fieldByName(QStringLiteral("标题")).setAsString(title);
            memos.fieldByName(QStringLiteral("日期")).setAsString(QStringLiteral("2024-06-01"));
            memos.fieldByName(QStringLiteral("分组")).setAsInteger(1);
        }
        memos.fieldByName(QStringLiteral("内容")).setAsString(content);
        memos.post();
    }
    static QStringList contents(const TestDataFile& data, const FileKey& key = FileKey::builtIn())
    {
        QStringList lines;
        for (const QVariantList& row :
             data.rows(QStringLiteral("SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY \"标题\""), key))
            lines << row[0].toString() + QLatin1Char('=') + row[1].toString();
        return lines;
    }
    static void fill(const TestDataFile& data)
    {
        data.setMemos(
            {{"2024-01-15", "甲", "一", 1}, {"2024-02-01", "乙", "二", 1}, {"2024-03-08", "丙", "三", 2}});
    }

private slots:
    // Each copy edited apart; the merge brings the other's edits in, a second one changes nothing.
    void mergesTheOtherCopy()
    {
        TestDataFile data;
        fill(data);
        const QString other = data.dir() + QStringLiteral("/另一台.dat");
        QVERIFY(QFile::copy(data.dataPath(), other));
        write(data.dataPath(), FileKey::builtIn(), QStringLiteral("甲"), QStringLiteral("这里改的"));
        write(other, FileKey::builtIn(), QStringLiteral("乙"), QStringLiteral("那里改的"));
        write(other, FileKey::builtIn(), QStringLiteral("丁"), QStringLiteral("那里新增的"));
        const QByteArray otherBefore = bytesOf(other);

        const ProgramRun merged = run({"--data", data.dataPath(), "--merge", other});
        QCOMPARE(merged.status, 0);
        QCOMPARE(merged.out.trimmed(),
                 QStringLiteral("已合并另一份数据文件的修改：2 条备忘（新增 1 条，修改 1 条）"));
        QCOMPARE(contents(data), (QStringList{"丁=那里新增的", "丙=三", "乙=那里改的", "甲=这里改的"}));
        QCOMPARE(bytesOf(other), otherBefore);

        const QByteArray once = data.bytes();
        const ProgramRun again = run({"--data", data.dataPath(), "--merge", other});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out.trimmed(), QStringLiteral("另一份数据文件中没有这里没有的修改"));
        QCOMPARE(data.bytes(), once);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such copy")
            << "missing" << QByteArray() << QStringLiteral("要合并的数据文件不存在");
        QTest::newRow("the file in use") << "locked" << QByteArray() << QStringLiteral("正在使用数据文件");
        QTest::newRow("a wrong password")
            << "password" << QByteArray("不对\n") << QStringLiteral("密码不对，要合并的数据文件无法打开");
        QTest::newRow("not a data file")
            << "garbage" << QByteArray("\n") << QStringLiteral("要合并的数据文件");
        QTest::newRow("with another job") << "export" << QByteArray() << QStringLiteral("只能用其中一个");
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QByteArray, typed);
        QFETCH(QString, reason);
        TestDataFile data;
        fill(data);
        const QString other = data.dir() + QStringLiteral("/other.dat");
        if (situation != "missing")
            QVERIFY(QFile::copy(data.dataPath(), other));
        if (situation == "password")
            Rekey(other, FileKey::builtIn(), FileKey::forPassword("对的"), passwordDigest("对的")).run();
        if (situation == "garbage") {
            QFile::remove(other);
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        DataFileLock running(data.dataPath());
        if (situation == "locked")
            QVERIFY(running.tryLock());
        QStringList line{"--data", data.dataPath(), "--merge", other};
        if (situation == "export")
            line << "--export" << data.dir() + "/a.csv";
        const QByteArray before = data.bytes();
        const ProgramRun r = run(line, typed);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(data.bytes(), before);
    }

    // A copy under another password asks for it: typed right, the merge goes on.
    void otherPassword()
    {
        TestDataFile data;
        fill(data);
        const QString other = data.dir() + QStringLiteral("/other.dat");
        QVERIFY(QFile::copy(data.dataPath(), other));
        const FileKey key = FileKey::forPassword(QStringLiteral("对的"));
        Rekey(other, FileKey::builtIn(), key, passwordDigest(QStringLiteral("对的"))).run();
        write(other, key, QStringLiteral("丙"), QStringLiteral("锁着的那份改的"));
        const ProgramRun merged = run({"--data", data.dataPath(), "--merge", other}, QByteArray("对的\n"));
        QCOMPARE(merged.status, 0);
        QVERIFY2(merged.err.contains(QStringLiteral("它的密码")), qPrintable(merged.err));
        QVERIFY(contents(data).contains(QStringLiteral("丙=锁着的那份改的")));
    }
};

QTEST_GUILESS_MAIN(tst_mergecommandline)
#include "tst_mergecommandline.moc"
