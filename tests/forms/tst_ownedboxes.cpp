#include "BackupCommands.h"
#include "BackupDialog.h"
#include "Database.h"
#include "ImportDialog.h"
#include "MemoCommands.h"
#include "MemoSession.h"
#include "MemoTrash.h"
#include "ModalAnswerer.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Transaction.h"
#include "TrashCommands.h"
#include "Unit_hshzh.h"
#include "Unit_qrn.h"
#include "WorkProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

// Every box and dialog opens over the window it belongs to, with "最前面" checked or not: over the
// dialog the user works in, over the main window once a dialog has closed, never owned by a
// hidden window (a window manager keeps a window's own boxes above it; one owned by a hidden or
// no window opens under a main window that stays on top, with the keyboard in it).
class tst_ownedboxes : public QObject {
    Q_OBJECT

    // A window as it opened: its text, its parent widget, and the windows it belongs to, nearest
    // first, as the window system is told (each one's transient parent). Each is named after its
    // widget, " (hidden)" added to one not shown.
    struct Opened {
        QString text;
        QString parent;
        QStringList owners;
    };

    static QString nameOf(const QWidget* widget)
    {
        return widget->objectName() + (widget->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
    static QString nameOf(const QWindow* window)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return nameOf(widget);
        return QStringLiteral("?");
    }
    static Opened opened(const QWidget* window, const QString& text)
    {
        Opened out{text, window->parentWidget() ? nameOf(window->parentWidget()) : QString(), {}};
        for (QWindow* owner = window->windowHandle()->transientParent(); owner;
             owner = owner->transientParent())
            out.owners << nameOf(owner);
        return out;
    }
    // Records every message box as it opens and answers it with answer (OK when it has no such
    // button).
    static ModalAnswerer boxesAnswered(QList<Opened>& log, QMessageBox::StandardButton answer)
    {
        return ModalAnswerer("QMessageBox", [&log, answer](QWidget* window) {
            auto* box = static_cast<QMessageBox*>(window);
            log << opened(box, box->text());
            QAbstractButton* button = box->button(answer);
            (button ? button : box->button(QMessageBox::Ok))->click();
        });
    }
    static ModalAnswerer progressRecorded(QList<Opened>& log)
    {
        return ModalAnswerer("QProgressDialog", [&log](QWidget* window) {
            log << opened(window, static_cast<QProgressDialog*>(window)->labelText());
        });
    }
    static ModalAnswerer fileChosen(const QString& path)
    {
        return ModalAnswerer("QFileDialog", [path](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    }

    // Starts the window on count memos and a backup of them, with "最前面" as asked; long contents
    // make a file that is copied in more than one step.
    static void start(const TestDataFile& file, int count, bool onTop, bool longContents = false)
    {
        QList<QVariantList> memos;
        for (int i = 0; i < count; ++i)
            memos.append({"2026-12-01", QString("备忘 %1").arg(i),
                          QString("内容 %1 ").arg(i).repeated(longContents ? 100 : 1), 1});
        file.setMemos(memos);
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
        Form_qrn->backupCommands->startDelayMs = 0;
        Form_qrn->backupCommands->backUpAtStart();
        QCoreApplication::processEvents();
        Form_qrn->backupCommands->waitForBackup();
        if (onTop)
            QTest::mouseClick(Form_qrn->CheckBox_qm, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(Form_qrn->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    }
    // Puts the first count memos into the trash, as deletes would (the memos stay, too).
    static void fillTrash(int count)
    {
        Database& db = Form_qrn->session().connection().database();
        Transaction transaction(db);
        for (qint64 memo = 1; memo <= count; ++memo)
            MemoTrash::keep(db, memo, Form_qrn->trashCommands->now());
        transaction.commit();
    }
    static void onTopRows()
    {
        QTest::addColumn<bool>("onTop");
        QTest::newRow("最前面 unchecked") << false;
        QTest::newRow("最前面 checked") << true;
    }

private slots:
    void cleanup() { delete Form_qrn; }

    // The restore's question opens over the list it was asked from; declined, the list stays.
    void restoreQuestionOverTheList_data() { onTopRows(); }
    void restoreQuestionOverTheList()
    {
        QFETCH(bool, onTop);
        TestDataFile file;
        start(file, 3, onTop);
        QList<Opened> boxes;
        const ModalAnswerer answer = boxesAnswered(boxes, QMessageBox::No);
        bool listStayed = false;
        const ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* list = static_cast<BackupDialog*>(window);
            list->Table_bf->selectRow(0);
            QTest::mouseClick(list->Button_hf, Qt::LeftButton);
            listStayed = list->isVisible();
            list->reject();
        });
        Form_qrn->commands->backups->trigger();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.startsWith("用 "), qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].parent, QString("BackupDialog"));
        QCOMPARE(boxes[0].owners, (QStringList{"BackupDialog", "Form_qrn"}));
        QVERIFY(listStayed);
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), 3);
    }

    // The box saying an export or an import is done opens over the main window, not over the file
    // dialog or the import dialog just closed, nor over nothing.
    void doneBoxOverTheMainWindow_data()
    {
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("import");
        QTest::newRow("export") << false << false;
        QTest::newRow("export, 最前面 checked") << true << false;
        QTest::newRow("import") << false << true;
        QTest::newRow("import, 最前面 checked") << true << true;
    }
    void doneBoxOverTheMainWindow()
    {
        QFETCH(bool, onTop);
        QFETCH(bool, import);
        TestDataFile file;
        start(file, 3, onTop);
        const QString path = file.dir() + "/memos.csv";
        if (import) {
            QFile csv(path);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("日期,标题\n2024-04-01,新的\n");
        }
        QList<Opened> boxes;
        const ModalAnswerer answer = boxesAnswered(boxes, QMessageBox::Ok);
        const ModalAnswerer chooser = fileChosen(path);
        const ModalAnswerer importer("ImportDialog",
                                     [](QWidget* window) { static_cast<ImportDialog*>(window)->accept(); });
        (import ? Form_qrn->commands->importMemos : Form_qrn->commands->exportShown)->trigger();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.startsWith(import ? "已导入" : "已导出"), qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].parent, QString("Form_qrn"));
        QCOMPARE(boxes[0].owners, QStringList{"Form_qrn"});
    }

    // A progress dialog opens over the dialog its work was started from, and so does a box asked
    // there.
    void progressOverTheDialog_data() { onTopRows(); }
    void progressOverTheDialog()
    {
        QFETCH(bool, onTop);
        TestDataFile file;
        start(file, 200, onTop, true);
        fillTrash(200);
        const QScopedValueRollback quiet(WorkProgress::quietMs, 0);
        QList<Opened> boxes;
        const ModalAnswerer answer = boxesAnswered(boxes, QMessageBox::Yes);
        QList<Opened> progress;
        const ModalAnswerer recorder = progressRecorded(progress);

        const ModalAnswerer trash("TForm_hshzh", [](QWidget* window) {
            auto* dialog = static_cast<TForm_hshzh*>(window);
            dialog->TableWidget_lb->selectAll();
            QTest::mouseClick(dialog->Button_yjshch, Qt::LeftButton);
            dialog->reject();
        });
        Form_qrn->commands->trash->trigger();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].parent, QString("Form_hshzh"));
        QCOMPARE(boxes[0].owners, (QStringList{"Form_hshzh", "Form_qrn"}));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0].text, QString("正在永久删除…"));
        QCOMPARE(progress[0].parent, QString("Form_hshzh"));
        QCOMPARE(progress[0].owners, (QStringList{"Form_hshzh", "Form_qrn"}));

        const ModalAnswerer chooser("BackupDialog", [](QWidget* window) {
            auto* list = static_cast<BackupDialog*>(window);
            list->Table_bf->selectRow(0);
            QTest::mouseClick(list->Button_hf, Qt::LeftButton);
        });
        progress.clear();
        Form_qrn->commands->backups->trigger();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].parent, QString("BackupDialog"));
        QCOMPARE(boxes[1].owners, (QStringList{"BackupDialog", "Form_qrn"}));
        // The backups are read before the list opens; the restore has one dialog for both its
        // steps, the label changed on the way.
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress[0].text, QString("正在读取备份…"));
        QCOMPARE(progress[0].owners, QStringList{"Form_qrn"});
        QCOMPARE(progress[1].text, QString("正在备份当前的数据文件…"));
        QCOMPARE(progress[1].parent, QString("BackupDialog"));
        QCOMPARE(progress[1].owners, (QStringList{"BackupDialog", "Form_qrn"}));
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), 200);
    }
};

QTEST_MAIN(tst_ownedboxes)
#include "tst_ownedboxes.moc"
