#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "GridContents.h"
#include "ImportDialog.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "WorkProgress.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QtTest>

// Export and import from the right-click menus of the real window: the file chosen in the file
// dialog, what will be imported shown before anything is written, and the window showing the new
// memos afterwards.
class tst_transfermenu : public QObject {
    Q_OBJECT

    static void prepare(TestDataFile& file)
    {
        file.setMemos({{"2024-03-01", "周会 B", "内容一", 1},
                       {"2024-01-01", "买菜", "", 2},
                       {"2024-02-01", "周会 A", "第一行\n\"二\"，三", 1}});
        // The window shows group 1 ("工作"), newest first.
        file.exec("UPDATE 初始化 SET 分组 = 1, 索引 = '日期 DESC'");
    }

    // Answers the next file dialog with path.
    static ModalAnswerer chooseFile(const QString& path)
    {
        return ModalAnswerer("QFileDialog", [path](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the window, writes csv beside the data file and imports it through the menu, answer
    // acting on the import dialog.
    static void importThrough(const TestDataFile& file, const QByteArray& csv,
                              const std::function<void(ImportDialog*)>& answer)
    {
        const QString path = file.dir() + "/in.csv";
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(csv);
        out.close();
        QCOMPARE(Startup::launch(file.programPath()), 0);
        const ModalAnswerer answerFile = chooseFile(path);
        const ModalAnswerer answerImport(
            "ImportDialog", [&](QWidget* window) { answer(static_cast<ImportDialog*>(window)); });
        Form_qrn->commands->importMemos->trigger();
    }

private slots:
    void cleanup() { delete Form_qrn; }

    // The shown memos in the grid's order; a name without an ending takes the chosen filter's.
    void exportShown()
    {
        TestDataFile file;
        prepare(file);
        QCOMPARE(Startup::launch(file.programPath()), 0);
        RecordingPresenter boxes;
        const QString path = file.dir() + "/显示的";
        {
            const ModalAnswerer answer = chooseFile(path);
            Form_qrn->commands->exportShown->trigger();
        }
        QCOMPARE(boxes.log, QStringList{"information: 已导出 2 条备忘到 " + path + ".csv"});
        QCOMPARE(fileBytes(path + ".csv"),
                 QByteArray("\xEF\xBB\xBF") +
                     QStringLiteral("日期,标题,内容,分组\r\n2024-03-01,周会 B,内容一,工作\r\n"
                                    "2024-02-01,周会 A,\"第一行\n\"\"二\"\"，三\",工作\r\n")
                         .toUtf8());
    }

    // A CSV import: counted first, memos without a group go into the shown group, a named group
    // that does not exist is made, and the grid shows the new memos at once.
    void importCsv()
    {
        TestDataFile file;
        prepare(file);
        RecordingPresenter boxes;
        QString summary;
        importThrough(file, "标题,日期,分组\n新的一条,2024-04-01,\n别处,2024-04-02,新组\n",
                      [&](ImportDialog* dialog) {
                          summary = dialog->findChild<QLabel*>("Label_hj")->text();
                          QVERIFY(dialog->RadioButton_dqfz->isChecked());
                          dialog->Button_dr->click();
                      });
        QCOMPARE(summary, QStringLiteral("将导入 2 条备忘，0 行有误"));
        QCOMPARE(boxes.log, QStringList{"information: 已导入 2 条备忘"});
        QCOMPARE(shownColumn(Form_qrn->DBGrid_bg, 1), QStringList({"新的一条", "周会 B", "周会 A"}));
        QCOMPARE(file.scalar("SELECT 分组 FROM Quorrin WHERE 标题 = '别处'"), QVariant(3));
        QCOMPARE(file.scalar("SELECT 分组 FROM 分组 WHERE fz = 3"), QVariant("新组"));
        QVERIFY(Form_qrn->DBLookupComboBox_fz->findText("新组") >= 0);
    }

    // A file with a faulty line is shown with its line and cannot be imported.
    void importRefusesFaultyFile()
    {
        TestDataFile file;
        prepare(file);
        QByteArray before;
        QString problems;
        importThrough(file, "日期,标题\n2024-04-01,好的\n2024-04-31,坏的\n", [&](ImportDialog* dialog) {
            before = file.bytes();
            problems = dialog->findChild<QLabel*>("Label_hj")->text() + "|" +
                       dialog->findChild<QPlainTextEdit*>("Memo_cw")->toPlainText();
            QVERIFY(!dialog->Button_dr->isEnabled());
            dialog->reject();
        });
        QCOMPARE(problems, QStringLiteral("将导入 1 条备忘，1 行有误|第 3 行：日期无法识别：2024-04-31"));
        QCOMPARE(file.bytes(), before);
        QCOMPARE(shownColumn(Form_qrn->DBGrid_bg, 1), QStringList({"周会 B", "周会 A"}));
    }

    // "取消" in the progress dialog stops the work at its next step.
    void progressCancelled()
    {
        QWidget parent;
        parent.show();
        // The dialog opens at the first report.
        const QScopedValueRollback quiet(WorkProgress::quietMs, 0);
        WorkProgress progress(&parent, QStringLiteral("正在导出 3 条备忘…"));
        QVERIFY(progress(0, 3));
        auto* dialog = parent.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->labelText(), QStringLiteral("正在导出 3 条备忘…"));
        dialog->cancel();
        QVERIFY(!progress(1, 3));
        QVERIFY(progress.wasCanceled());
    }
};

QTEST_MAIN(tst_transfermenu)
#include "tst_transfermenu.moc"
