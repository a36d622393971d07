#include "CopySnapshot.h"
#include "DataFixture.h"
#include "FaultVfs.h"
#include "KeptCopy.h"
#include "MemoMerge.h"
#include "MergeSides.h"

#include <QtTest>
#include <sqlcipher/sqlite3.h>

using namespace fixture;
using namespace mergesides;

// A merge that fails at any step, or meets an I/O error at any write, leaves the file it merges
// into as it was, and the copy merged in untouched.
class tst_mergefaults : public QObject {
    Q_OBJECT

private slots:
    // Before the first open, so every file goes through it.
    void initTestCase()
    {
        FaultVfs::install();
        QStandardPaths::setTestModeEnabled(true);
    }
    void cleanup() { FaultVfs::disarm(); }

    void failureLeavesTheFile()
    {
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        edit(a, kNow.addSecs(60), [](KeptCopy& f) {
            f.add("丁", "四", 2);
            f.remove("乙");
            f.addGroup(3, "读书");
        });
        edit(b, kNow.addSecs(120), [](KeptCopy& f) { f.post("甲", "内容", "乙方改"); });
        const QByteArray before = fileBytes(b);
        int steps = 0;
        for (int failAt = 1;; ++failAt) {
            Database db(b, key());
            MemoMerge merge(db);
            int step = 0;
            merge.afterStep = [&] {
                if (++step == failAt)
                    throw DataError(QStringLiteral("中途停下"));
            };
            try {
                merge.from(a, FileKey(key()));
            } catch (const DataError& error) {
                QCOMPARE(error.message(), QStringLiteral("中途停下"));
                QCOMPARE(fileBytes(b), before);
                QVERIFY(!QFile::exists(b + "-journal"));
                ++steps;
                continue;
            }
            break;
        }
        // Each group and each memo is a step.
        QCOMPARE(steps, 4 + 4);
        QCOMPARE(snapshot(b).shown, (QStringList{"丁|四|生活|0", "丙|三|生活|0", "甲|乙方改|工作|0"}));
    }

    // A merge whose write or sync fails at any point leaves the file as it was: byte for byte until
    // the commit writes the file's pages; after, the journal puts back every page as it was, which
    // the cipher writes again under a fresh IV, so the same content in other bytes.
    void ioFaultLeavesTheFile_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("code");
        QTest::newRow("a write") << int(FaultVfs::Target::Write) << SQLITE_IOERR_WRITE;
        QTest::newRow("a sync") << int(FaultVfs::Target::Sync) << SQLITE_IOERR_FSYNC;
    }
    void ioFaultLeavesTheFile()
    {
        QFETCH(int, target);
        QFETCH(int, code);
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        edit(a, kNow.addSecs(60), [](KeptCopy& f) {
            f.add("丁", "四", 2);
            f.remove("乙");
            f.renameGroup("生活", "家");
        });
        const QByteArray before = fileBytes(b);
        const QStringList contents = dump(b);
        int untouched = 0;
        for (int k = 1;; ++k) {
            QVERIFY2(k < 200, "the merge never ran to its end without a fault");
            FaultVfs::arm({FaultVfs::Target(target), k, code, false});
            const QString error = errorOf([&] { merge(b, a); });
            FaultVfs::disarm();
            if (FaultVfs::injected() == 0) {
                QCOMPARE(error, QStringLiteral("<no error>"));
                break;
            }
            QVERIFY2(error != QStringLiteral("<no error>"), qPrintable(QString::number(k)));
            QVERIFY(!QFile::exists(b + "-journal"));
            QCOMPARE(dump(b), contents);
            if (fileBytes(b) == before)
                ++untouched;
        }
        // The journal's writes come first: a fault in them never reaches the file.
        QVERIFY(untouched > 0);
        QCOMPARE(snapshot(b).shown, (QStringList{"丁|四|家|0", "丙|三|家|0", "甲|一|工作|0"}));
    }

    // The window's group views stamp a rename and give a new group its own identity, so a merge
    // carries both to another copy.
};

QTEST_MAIN(tst_mergefaults)
#include "tst_mergefaults.moc"
