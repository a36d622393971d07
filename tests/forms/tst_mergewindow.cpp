#include "BackupPasswordDialog.h"
#include "BothSidesMarks.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DataGridModel.h"
#include "Database.h"
#include "FileKey.h"
#include "GridHint.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Rekey.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// "合并数据文件…" through the real window: another copy of the data file, changed apart, merged
// in from the right-click menus or Ctrl+Shift+M; the grid shows what came in, one line beside it
// says what, a memo changed on both sides is marked until it is opened, and the other copy is
// only read.
class tst_mergewindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    QString otherPath() const { return file->dir() + "/另一台电脑.dat"; }

    void start()
    {
        const int started = Startup::launch(file->programPath());
        QVERIFY2(started == 0, qPrintable(boxes->log.join('\n')));
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }
    void stop()
    {
        delete Form_qrn;
        Form_qrn = nullptr;
    }
    static void moveToTitle(const QString& title)
    {
        TableView* memos = Form_qrn->ADOTable_qrn;
        for (int row = 0; row < memos->recordCount(); ++row)
            if (memos->valueAt(row, memos->fieldIndex("标题")).toString() == title) {
                memos->moveTo(row + 1);
                return;
            }
        QFAIL(qPrintable("no memo " + title));
    }
    // Types text at the start of the memo's content and saves with Ctrl+S.
    static void editAndSave(const QString& title, const QString& text)
    {
        moveToTitle(title);
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::Start);
        UserInput::type(Form_qrn->DBMemo_nr, text);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Two copies changed apart: the other one has 甲 and 乙 changed and 丙 added, this one 甲
    // changed and its change still being typed when the merge begins.
    void makeCopies()
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos({{"2024-05-01", "甲", "first", 1}, {"2024-05-02", "乙", "x", 1}});
        boxes = std::make_unique<RecordingPresenter>();
        const QByteArray parted = file->bytes();
        start();
        editAndSave("甲", "那边");
        editAndSave("乙", "那边");
        stop();
        QVERIFY(QFile::copy(file->dataPath(), otherPath()));
        QFile data(file->dataPath());
        QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(data.write(parted), parted.size());
        data.close();
        start();
        editAndSave("甲", "这边");
    }
    // The title as the grid shows it.
    static QString shownTitle(const QString& title)
    {
        TableView* memos = Form_qrn->ADOTable_qrn;
        DataGridModel* model = Form_qrn->DBGrid_bg->gridModel();
        for (int row = 0; row < memos->recordCount(); ++row)
            if (memos->valueAt(row, memos->fieldIndex("标题")).toString() == title)
                return model->index(row, 1).data(Qt::DisplayRole).toString();
        return {};
    }
    QVariant markInFile(const QString& title) const
    {
        return file->scalar(
            QStringLiteral("SELECT \"两边改过\" FROM \"Quorrin\" WHERE \"标题\" = '%1'").arg(title));
    }
    static void trigger(const QString& how)
    {
        QAction* merge = Form_qrn->commands->mergeFile;
        if (how == "menu") {
            QVERIFY(Form_qrn->DBGrid_bg->actions().contains(merge));
            merge->trigger();
            return;
        }
        QWidget* target = how == "keys" ? static_cast<QWidget*>(Form_qrn->DBGrid_bg) : Form_qrn->DBMemo_nr;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    }

private slots:
    void cleanup()
    {
        delete Form_qrn;
        Form_qrn = nullptr;
        boxes.reset();
        file.reset();
    }

    void mergesMarksAndClears_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("password"); // the other copy's; empty: the built-in key
        QTest::newRow("Ctrl+Shift+M in the grid") << "keys" << QString();
        QTest::newRow("Ctrl+Shift+M in the editor") << "editor keys" << QString();
        QTest::newRow("the grid's menu") << "menu" << QString();
        QTest::newRow("a copy under another password") << "keys" << QString("另一个密码");
    }
    void mergesMarksAndClears()
    {
        QFETCH(QString, how);
        QFETCH(QString, password);
        makeCopies();
        // A memo only the other copy has, written there by another program.
        stop();
        Database(otherPath(), FileKey::builtIn())
            .exec("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\") "
                  "VALUES ('2024-05-03', '丙', 'new', 1)");
        if (!password.isEmpty())
            Rekey(otherPath(), FileKey::builtIn(), FileKey::forPassword(password), passwordDigest(password))
                .run();
        start();
        const QByteArray otherBytes = bytesOf(otherPath());
        // A change still being typed goes in first.
        moveToTitle("甲");
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        UserInput::type(Form_qrn->DBMemo_nr, "尾");

        QString caption, filter, asked;
        ModalAnswerer files("QFileDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            caption = dialog->windowTitle();
            filter = dialog->nameFilters().join(";;");
            dialog->selectFile(otherPath());
            static_cast<QDialog*>(dialog)->accept();
        });
        ModalAnswerer passwordBox("BackupPasswordDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupPasswordDialog*>(window);
            asked = dialog->Label_ts->text();
            dialog->Edit_mm->setText("不对");
            dialog->Button_qd->click();
            dialog->Edit_mm->setText(password);
            dialog->Button_qd->click();
        });
        trigger(how);

        QCOMPARE(caption, QString("合并数据文件"));
        QCOMPARE(filter, QString("数据文件 (*.dat);;所有文件 (*)"));
        if (password.isEmpty()) {
            QVERIFY(asked.isEmpty());
            QCOMPARE(boxes->log, QStringList());
        } else {
            QCOMPARE(asked, QString("另一台电脑.dat 用另一个密码加密。请输入它的密码："));
            QCOMPARE(boxes->log, QStringList{"information: 密码错误,请重新输入!"});
        }
        QCOMPARE(
            Form_qrn->GridHint_tsh->text(),
            QString("已合并另一份数据文件的修改：3 条备忘（新增 1 条，修改 1 条），其中 1 条两边都改过\n") +
                BothSidesMarks::hint(1));
        // The other copy's memos in the grid, the one typed here kept.
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 3);
        QCOMPARE(shownTitle("丙"), QString("丙"));
        QCOMPARE(file->scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '乙'").toString(), "那边x");
        QCOMPARE(file->scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '甲'").toString(),
                 "这边first尾");
        // The memo changed on both sides is marked in the grid and in the file until it is made
        // current: the one current as the merge ends keeps its mark while it stays current.
        QCOMPARE(shownTitle("甲"), BothSidesMarks::prefix + "甲");
        QCOMPARE(markInFile("甲").toInt(), 1);
        moveToTitle("乙");
        QCOMPARE(shownTitle("甲"), BothSidesMarks::prefix + "甲");
        QCOMPARE(markInFile("甲").toInt(), 1);
        QCOMPARE(shownTitle("乙"), QString("乙"));
        moveToTitle("甲");
        QCOMPARE(shownTitle("甲"), QString("甲"));
        QVERIFY(markInFile("甲").isNull());
        QCOMPARE(bytesOf(otherPath()), otherBytes);
    }

    // The command sits beside "导入…" in both right-click menus, its shortcut shown.
    void inBothMenus()
    {
        makeCopies();
        QAction* merge = Form_qrn->commands->mergeFile;
        QCOMPARE(merge->text() + ' ' + merge->shortcut().toString(), QString("合并数据文件… Ctrl+Shift+M"));
        const QList<QAction*> grid = Form_qrn->DBGrid_bg->actions();
        QCOMPARE(grid.indexOf(merge), grid.indexOf(Form_qrn->commands->importMemos) + 1);
        emit Form_qrn->DBMemo_nr->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMenu*>(window); shown && shown->isVisible())
                menu = shown;
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        QCOMPARE(entries.indexOf(merge), entries.indexOf(Form_qrn->commands->importMemos) + 1);
        menu->close();
    }

    void marksAtStart()
    {
        makeCopies();
        ModalAnswerer files("QFileDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->selectFile(otherPath());
            static_cast<QDialog*>(dialog)->accept();
        });
        // The memo current when the merge ends is 乙, away from the marked one.
        moveToTitle("乙");
        trigger("menu");
        QCOMPARE(markInFile("甲").toInt(), 1);
        stop();
        start();
        QCOMPARE(
            Form_qrn->GridHint_tsh->text(),
            QString(
                "有 1 条备忘在两台电脑上都改过（标题前标有 ⚠），已保留两边的内容：较早的一份在“历史版本”中"));
        QVERIFY(Form_qrn->GridHint_tsh->isVisible());
        moveToTitle("乙");
        QCOMPARE(shownTitle("甲"), BothSidesMarks::prefix + "甲");
        moveToTitle("甲");
        QVERIFY(markInFile("甲").isNull());
        // Opened once, the memo is not marked at the next start, and nothing is told.
        stop();
        start();
        QCOMPARE(shownTitle("甲"), QString("甲"));
        QVERIFY(Form_qrn->GridHint_tsh->text() != BothSidesMarks::hint(1));
    }

    // A copy the merge refuses (this very file) is told of in a box, and nothing is written.
    void refusalInABox()
    {
        makeCopies();
        const QByteArray before = file->bytes();
        const QString self = file->dataPath();
        ModalAnswerer files("QFileDialog", [self](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->selectFile(self);
            static_cast<QDialog*>(dialog)->accept();
        });
        trigger("keys");
        QCOMPARE(boxes->log.size(), 1);
        QVERIFY2(boxes->log.front().startsWith("error: "), qPrintable(boxes->log.front()));
        QCOMPARE(file->bytes(), before);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2);
    }

    void cancelsLeaveTheFileAsItWas()
    {
        makeCopies();
        const QByteArray before = file->bytes();
        ModalAnswerer files("QFileDialog",
                            [](QWidget* window) { qobject_cast<QFileDialog*>(window)->reject(); });
        trigger("keys");
        QCOMPARE(file->bytes(), before);
        QCOMPARE(boxes->log, QStringList());
    }
};

QTEST_MAIN(tst_mergewindow)
#include "tst_mergewindow.moc"
