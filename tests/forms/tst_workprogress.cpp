#include "BackupCommands.h"
#include "BackupDialog.h"
#include "ContentWaitProgress.h"
#include "Database.h"
#include "ImportDialog.h"
#include "MemoCommands.h"
#include "MemoSession.h"
#include "MemoTrash.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Transaction.h"
#include "TrashCommands.h"
#include "Unit_qrn.h"
#include "WorkProgress.h"

#include <QAction>
#include <QFileDialog>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Work that ends quickly opens no progress dialog, not even later, while the box or dialog that
// follows it waits for the user: every command that reports its progress, through the real window.
// The dialogs' wait before they open is shortened, and the event loop is let run well past it.
class tst_workprogress : public QObject {
    Q_OBJECT

    static constexpr int kMemos = 200; // enough for the trash's operations to report progress

    std::unique_ptr<TestDataFile> file;
    // Every progress dialog seen open, by its text, and where.
    QStringList opened;

    // Lets the event loop run four times as long as a dialog waits before it opens, as a box does
    // while it waits for the user, and notes a progress dialog shown meanwhile.
    void runEventLoop(const QString& where)
    {
        QTest::qWait(4 * WorkProgress::quietMs);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible())
                opened << where + ": " + dialog->labelText() + " " +
                              dialog->findChild<QProgressBar*>()->text();
    }
    ModalAnswerer fileChosen(const QString& path)
    {
        return ModalAnswerer("QFileDialog", [path](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    // Starts the window on count memos, with a backup of them when asked.
    void start(int count, bool backup)
    {
        file = std::make_unique<TestDataFile>();
        QList<QVariantList> memos;
        for (int i = 0; i < count; ++i)
            memos.append({"2026-12-01", QString("备忘 %1").arg(i), QString("内容 %1").arg(i), 1});
        file->setMemos(memos);
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
        if (!backup)
            return;
        Form_qrn->backupCommands->startDelayMs = 0;
        Form_qrn->backupCommands->backUpAtStart();
        QCoreApplication::processEvents();
        Form_qrn->backupCommands->waitForBackup();
    }
    static void fillTrash()
    {
        Database& db = Form_qrn->session().connection().database();
        Transaction transaction(db);
        for (qint64 memo = 1; memo <= kMemos; ++memo)
            MemoTrash::keep(db, memo, Form_qrn->trashCommands->now());
        transaction.commit();
    }
    static std::vector<qint64> trashIds()
    {
        std::vector<qint64> ids;
        for (const MemoTrash::Entry& entry : Form_qrn->trashCommands->trash().entries())
            ids.push_back(entry.id);
        return ids;
    }

private slots:
    void initTestCase() { WorkProgress::quietMs = 25; }
    void init() { opened.clear(); }
    void cleanup()
    {
        delete Form_qrn;
        file.reset();
    }

    void nothingOpensAfterTheWork_data()
    {
        QTest::addColumn<QString>("work");
        for (const char* work : {"backups listed", "backup restored", "export", "contents waited for",
                                 "import", "trash restored", "trash removed"})
            QTest::newRow(work) << QString(work);
    }
    void nothingOpensAfterTheWork()
    {
        QFETCH(QString, work);
        start(work.contains("trash") ? kMemos : 31, work.startsWith("backup"));
        RecordingPresenter boxes;
        boxes.defaultAnswer = true;
        boxes.onBox = [&](const QString& entry) {
            runEventLoop(entry);
        };
        const QString path = file->dir() + "/memos.csv";
        const ModalAnswerer chooser = fileChosen(path);
        const ModalAnswerer importer("ImportDialog", [this](QWidget* window) {
            runEventLoop("import dialog");
            static_cast<ImportDialog*>(window)->accept();
        });
        const ModalAnswerer list("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            runEventLoop("backup list");
            if (work == "backup restored") {
                dialog->Table_bf->selectRow(0);
                QTest::mouseClick(dialog->Button_hf, Qt::LeftButton);
            } else {
                dialog->reject();
            }
        });

        if (work == "backups listed" || work == "backup restored") {
            Form_qrn->commands->backups->trigger();
        } else if (work == "export") {
            Form_qrn->commands->exportAll->trigger();
        } else if (work == "contents waited for") {
            // The memos' contents are read in the background, and the window waits for them.
            TableView& memos = *Form_qrn->ADOTable_qrn;
            memos.setBackgroundReadFrom(1);
            memos.close();
            memos.open();
            QVERIFY(!memos.contentsLoaded());
            memos.ensureContentsLoaded(ContentWaitProgress(Form_qrn));
            QVERIFY(memos.contentsLoaded());
        } else if (work == "import") {
            QFile csv(path);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("日期,标题\n2024-04-01,新的\n");
            csv.close();
            Form_qrn->commands->importMemos->trigger();
        } else {
            fillTrash();
            if (work == "trash restored")
                QCOMPARE(Form_qrn->trashCommands->restore(trashIds()), kMemos);
            else
                QVERIFY(Form_qrn->trashCommands->removeForGood(trashIds()));
        }
        runEventLoop("after the work");
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join('\n')));
        // The work was done, and its box said so where it has one.
        const QMap<QString, QString> said = {{"backup restored", "question: 用 "},
                                             {"export", "information: 已导出 31 条备忘"},
                                             {"import", "information: 已导入 1 条备忘"},
                                             {"trash removed", "question: 永久删除选中的 200 条备忘"}};
        QCOMPARE(boxes.log.size(), said.contains(work) ? 1 : 0);
        if (said.contains(work))
            QVERIFY2(boxes.log[0].startsWith(said[work]), qPrintable(boxes.log[0]));
        if (work == "backup restored")
            QCOMPARE(BackupFolder(file->dataPath()).list().size(), 2);
        if (work.contains("trash"))
            QCOMPARE(Form_qrn->trashCommands->trash().entries().size(), size_t(0));
    }

    // The wait for contents read in the background: a short wait opens nothing, then or later; a
    // long one opens its box over the window once the wait has lasted, and closes it with the wait.
    void contentWait()
    {
        QWidget window;
        window.setObjectName("window");
        window.show();
        ContentWaitProgress wait(&window);
        wait(0, 10);
        wait(5, 10);
        wait(10, 10);
        runEventLoop("after a short wait");
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join('\n')));

        wait(0, 10);
        QTest::qWait(2 * WorkProgress::quietMs);
        wait(5, 10);
        const auto* box = window.findChild<QProgressDialog*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->labelText(), QString("正在读取备忘录内容……"));
        wait(10, 10);
        QVERIFY(!window.findChild<QProgressDialog*>());
        runEventLoop("after a long wait");
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join('\n')));
    }
};

QTEST_MAIN(tst_workprogress)
#include "tst_workprogress.moc"
