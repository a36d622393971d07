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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Export and import from the right-click menus of the real window: the file chosen in the file
// dialog, what will be imported shown before anything is written, and the window showing the new
// memos afterwards.
class tst_transfermenu : public QObject {
    Q_OBJECT

    // Each case has a home of its own, without a documents folder.
    std::unique_ptr<QTemporaryDir> home;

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

    // Where a file dialog opened: its folder and what its name box held.
    struct Opened {
        QString folder;
        QString name;
    };
    // Notes where the next file dialog opens, then chooses path there, or cancels when path is empty.
    static ModalAnswerer noteFileDialog(Opened& opened, const QString& path = {})
    {
        return ModalAnswerer("QFileDialog", [&opened, path](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            opened.folder = dialog->directory().absolutePath();
            opened.name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    static Opened openedBy(QAction* command, const QString& path = {})
    {
        Opened opened;
        const ModalAnswerer answer = noteFileDialog(opened, path);
        command->trigger();
        return opened;
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home->path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    void cleanup() { delete Form_qrn; }

    // The first dialog of a run opens in the documents folder, made when missing, with no file name
    // made up from it; later ones open where the user was last.
    void dialogsOpenWhereTheUserWas()
    {
        TestDataFile file;
        prepare(file);
        QCOMPARE(Startup::launch(file.programPath()), 0);
        RecordingPresenter boxes;
        MemoCommands* commands = Form_qrn->commands;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(documents, home->path() + "/Documents");

        const Opened import = openedBy(commands->importMemos);
        QCOMPARE(import.folder, documents);
        QCOMPARE(import.name, QString());
        QVERIFY(QFileInfo(documents).isDir());
        const Opened exported = openedBy(commands->exportAll);
        QCOMPARE(exported.folder, documents);
        QCOMPARE(exported.name, "Quorrin 备忘 " + QDate::currentDate().toString(Qt::ISODate) + ".csv");

        // Exported into another folder: the next dialogs open there.
        const QString elsewhere = home->path() + "/别处";
        QVERIFY(QDir().mkpath(elsewhere));
        openedBy(commands->exportShown, elsewhere + "/备忘.csv");
        QCOMPARE(boxes.log, QStringList{"information: 已导出 2 条备忘到 " + elsewhere + "/备忘.csv"});
        QCOMPARE(openedBy(commands->importMemos).folder, elsewhere);
        QCOMPARE(openedBy(commands->exportAll).folder, elsewhere);
        // A folder gone since: the documents folder again.
        QVERIFY(QDir(elsewhere).removeRecursively());
        QCOMPARE(openedBy(commands->exportAll).folder, documents);
    }

    // A text export of many memos, imported into another file, gives back every memo.
    void textExportImportsBack()
    {
        QList<QVariantList> memos;
        for (int i = 0; i < 31; ++i)
            memos.append({QDate(2024, 1, 1).addDays(i * 3).toString(Qt::ISODate),
                          i == 0 ? QStringLiteral("年终总结") : QStringLiteral("第 %1 条").arg(i),
                          i % 3 == 0   ? QString()
                          : i % 3 == 1 ? QStringLiteral("第一行\n第二行 %1").arg(i)
                                       : QStringLiteral("结尾换行 %1\n\n").arg(i),
                          1 + i % 2});
        TestDataFile source;
        source.setMemos(memos);
        QCOMPARE(Startup::launch(source.programPath()), 0);
        RecordingPresenter boxes;
        const QString path = home->path() + "/全部.txt";
        openedBy(Form_qrn->commands->exportAll, path);
        QCOMPARE(boxes.log, QStringList{"information: 已导出 31 条备忘到 " + path});
        delete Form_qrn;

        TestDataFile target;
        target.setMemos({});
        QCOMPARE(Startup::launch(target.programPath()), 0);
        QString summary;
        const ModalAnswerer answerImport("ImportDialog", [&](QWidget* window) {
            auto* dialog = static_cast<ImportDialog*>(window);
            summary = dialog->findChild<QLabel*>("Label_hj")->text();
            dialog->Button_dr->click();
        });
        openedBy(Form_qrn->commands->importMemos, path);
        QCOMPARE(summary, QStringLiteral("将导入 31 条备忘，0 行有误"));
        const QString read =
            "SELECT m.日期, m.标题, m.内容, g.分组 FROM Quorrin m JOIN 分组 g ON g.fz = m.分组 "
            "ORDER BY m.rowid";
        QCOMPARE(target.rows(read), source.rows(read));
    }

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
