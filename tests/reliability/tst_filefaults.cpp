#include "Compactor.h"
#include "DBMemo.h"
#include "DataKey.h"
#include "Database.h"
#include "FaultWindow.h"
#include "ProcessProtection.h"

#include <QPushButton>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// The data file failing the running window from outside: another file put in its place, and a
// file-size limit the compaction runs into (with the program's own guard against core dumps).
class tst_filefaults : public QObject, FaultWindow {
    Q_OBJECT

private slots:
    void initTestCase() { FaultVfs::install(); }

    void cleanup() { closeWindow(); }

    // Another file put in the data file's place under the running window (a sync tool, a restore
    // from a copy) before the window looked: the save finds it, and without a box the window reads
    // the file at its name and writes the typed change into it: on its memo when the new file holds
    // that memo, otherwise (changed there by a program that keeps no identities) as a new memo, so
    // nothing is lost. Nothing reaches the file that was replaced.
    void replacedFile_data()
    {
        QTest::addColumn<bool>("memoChanged");
        QTest::newRow("the memo as it was") << false;
        QTest::newRow("the memo changed meanwhile") << true;
    }
    void replacedFile()
    {
        QFETCH(bool, memoChanged);
        start();
        memos()->moveTo(3);
        const QString title = memos()->fieldByName(QStringLiteral("标题")).asString();
        const QString content = memos()->fieldByName(QStringLiteral("内容")).asString();
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        QTest::keyClicks(Form_qrn->DBMemo_nr, QStringLiteral(" typed"));

        const QString copy = file->dir() + QStringLiteral("/copy.dat");
        QVERIFY(QFile::copy(file->dataPath(), copy));
        {
            Database db(copy, QByteArray(kDataFileKey));
            db.exec("INSERT INTO \"Quorrin\" VALUES ('2024-06-01', 'from the copy', 'x', 1, 0)");
            if (memoChanged)
                db.exec("UPDATE \"Quorrin\" SET \"内容\" = 'changed elsewhere' WHERE rowid = 3");
        }
        const QString replaced = file->dir() + QStringLiteral("/replaced.dat");
        QVERIFY(::link(QFile::encodeName(file->dataPath()).constData(),
                       QFile::encodeName(replaced).constData()) == 0);
        const QByteArray replacedBytes = [&] {
            QFile f(replaced);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QCOMPARE(
            ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file->dataPath()).constData()),
            0);

        Form_qrn->Button_bc->click();
        QTRY_VERIFY(memos()->recordCount() == (memoChanged ? 42 : 41));
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
        QVERIFY(!memos()->isEditing());
        QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), content + QStringLiteral(" typed"));

        QCOMPARE(
            file->scalar(QStringLiteral("SELECT count(*) FROM \"Quorrin\" WHERE \"标题\" = 'from the copy'"))
                .toInt(),
            1);
        const QList<QVariantList> rows =
            file->rows(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '%1' ORDER BY rowid")
                           .arg(title));
        if (memoChanged)
            QCOMPARE(rows, (QList<QVariantList>{{"changed elsewhere"}, {content + " typed"}}));
        else
            QCOMPARE(rows, QList<QVariantList>{{content + " typed"}});
        QFile old(replaced);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), replacedBytes);
    }

    // The program keeps no core dump and no other process may read it; a file-size limit makes
    // the compaction's oversized copy an ordinary error, not the end of the program.
    void fileSizeLimit()
    {
        ProcessProtection::apply();
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        start();
        for (int i = 0; i < 40; ++i)
            file->exec(
                QStringLiteral("UPDATE \"Quorrin\" SET \"内容\" = hex(randomblob(8000)) WHERE rowid = %1")
                    .arg(i + 1));
        Form_qrn->FormCreate();
        FileContents contents = FileCheck(file->dataPath()).contents();
        settingsSaved(contents);
        rlimit size{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &size), 0);
        const rlimit small{128 * 1024, size.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &size), 0);
        QCOMPARE(boxes->log.size(), 1);
        QVERIFY(boxes->log[0].startsWith("error: "));
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(file->dataPath())));
        checkFile(contents);
    }
};

QTEST_MAIN(tst_filefaults)
#include "tst_filefaults.moc"
