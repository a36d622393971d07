#include "DBGrid.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QFile>
#include <QtTest>

// Start-up: where the data file is looked for, and what happens when it cannot be opened.
class tst_startup : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        delete Form_qrn;
    }

    void opensFileBesideProgram()
    {
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 1}, {"2024-05-03", "c", "z", 2}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn && Form_qrn->isVisible());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2); // the stored group 1
        QVERIFY(boxes.log.isEmpty());
    }

    void missingFileOffersCreation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("created") << true;
        QTest::newRow("declined") << false;
    }
    void missingFileOffersCreation()
    {
        QFETCH(bool, accept);
        TestDataFile file(false);
        RecordingPresenter boxes;
        boxes.answers = {accept};
        const int status = Startup::launch(file.programPath());
        QCOMPARE(boxes.log.size(), 2);
        QVERIFY(boxes.log[0].startsWith("error: ") && boxes.log[0].contains(file.dataPath()));
        QVERIFY(boxes.log[1].startsWith("question: "));
        QCOMPARE(status, accept ? 0 : 1);
        QCOMPARE(QFile::exists(file.dataPath()), accept);
        if (accept) {
            QCOMPARE(QFile::permissions(file.dataPath()) & 0x0077, QFileDevice::Permissions());
            // The group view stands on the stored group; its first row is "全部".
            QCOMPARE(Form_qrn->ADOTable_fz->valueAt(0, 1).toString(), QString("全部"));
            QCOMPARE(Form_qrn->ADOTable_fz->fieldByName("分组").asString(), QString("工作"));
        }
    }

    void unopenableFileEndsProgramUnchanged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong key") << "key" << "file is encrypted or is not a database";
        QTest::newRow("foreign file") << "foreign" << "file is encrypted or is not a database";
        QTest::newRow("missing table") << "table" << "no such table: 分组";
        QTest::newRow("missing field") << "field" << "no such column: 标题";
    }
    void unopenableFileEndsProgramUnchanged()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TestDataFile file;
        if (damage == "table")
            file.exec("DROP TABLE \"分组\"");
        if (damage == "field")
            file.exec("ALTER TABLE \"Quorrin\" RENAME TO old; CREATE TABLE \"Quorrin\" (\"日期\", \"内容\", "
                      "\"分组\", \"筛选\"); DROP TABLE old;");
        if (damage == "key" || damage == "foreign") {
            QFile::remove(file.dataPath());
            QFile f(file.dataPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damage == "key" ? QByteArray(4096, 'k') : QByteArray("SQLite format 3\0 not really", 27));
        }
        const QByteArray before = file.bytes();
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 1);
        QCOMPARE(boxes.log, QStringList{"error: " + message + "."});
        QVERIFY(!Form_qrn);
        QCOMPARE(file.bytes(), before);
    }
};

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
