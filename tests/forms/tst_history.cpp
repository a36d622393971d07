/*
 * Runs the history dialog of a memo from the real main window and compares the list, the marked
 * differences and the data file after a restore. Each test launches the program with start(),
 * makes versions by saving edits, and creates a ModalAnswerer before opening the dialog, since
 * opening blocks until the dialog closes. The answerer's function works the dialog and copies what
 * it sees into locals, which are compared once the dialog is gone. Window, message recorder and
 * file come from LaunchedWindow and are torn down in cleanup.
 */
#include "ComputerId.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "HistoryDialog.h"
#include "LaunchedWindow.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

// A memo's history through the real window: "历史版本…" lists the current memo's versions, the
// chosen one shows its differences from the current text, and "恢复此版本" makes it the memo's
// text again, keeping the replaced one as a version of its own.
class tst_history : public QObject, LaunchedWindow {
    Q_OBJECT

    static QList<QVariantList> memos()
    {
        // Date, title, content and group number. Both memos are in group 1, so both are listed at
        // the start.
        return {{"2024-05-01", "甲", "first", 1}, {"2024-05-02", "乙", "x", 1}};
    }
    // Types text at the start of the current memo's content and saves with Ctrl+S.
    static void typeAndSave(const QString& text)
    {
        // Inserting at the start makes the newest text the leftmost: "一" and then "二" turn "first"
        // into "二一first". Each call is one save and so leaves one more version.
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::Start);
        UserInput::type(Form_qrn->DBMemo_nr, text);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
    }
    QString contentInFile(const QString& title) const
    {
        // The title goes into the SQL as it is, so it must be unique in the file and hold no
        // single quote.
        return file
            ->scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '%1'").arg(title))
            .toString();
    }
    // Only for a file that has been written to: the table 版本 does not exist before the first
    // change.
    int versionsInFile() const { return file->scalar("SELECT count(*) FROM \"版本\"").toInt(); }
    // The list's rows, their cells joined by "|".
    static QStringList rows(const HistoryDialog* dialog)
    {
        QStringList rows;
        const QTableWidget* list = dialog->TableWidget_lb;
        for (int row = 0; row < list->rowCount(); ++row) {
            QStringList cells;
            // item() returns null for a cell that was never filled, so this relies on the dialog
            // filling every cell of a row.
            for (int column = 0; column < list->columnCount(); ++column)
                cells << list->item(row, column)->text();
            rows << cells.join('|');
        }
        return rows;
    }
    static void choose(HistoryDialog* dialog, int row)
    {
        // Selects the whole row and drops the earlier selection, so that exactly one version is
        // chosen.
        dialog->TableWidget_lb->setCurrentCell(
            row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The chosen version's text as marked: "-struck" and "+green" pieces, the rest as it is.
    static QString marked(const QTextEdit* text)
    {
        // Walks the blocks and, in each, the runs of equal format. Strike-out is tested first and
        // wins over a background; a struck "三二一" before a plain "first" gives "[-三二一]first".
        // Blocks are joined by a line break, so an extra block in the dialog shows in the result.
        QString result;
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            if (block != text->document()->begin())
                result += '\n';
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment piece = it.fragment();
                const QTextCharFormat format = piece.charFormat();
                const QString prefix = format.fontStrikeOut()                       ? QStringLiteral("-")
                                       : format.background().style() != Qt::NoBrush ? QStringLiteral("+")
                                                                                    : QString();
                result += prefix.isEmpty() ? piece.text() : '[' + prefix + piece.text() + ']';
            }
        }
        return result;
    }

private slots:
    void cleanup()
    {
        // The window goes first, while the message recorder and the file it works with still
        // exist.
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void listsChoosesAndRestores_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Shift+H in the grid") << "keys";
        QTest::newRow("Ctrl+Shift+H in the editor") << "editor keys";
        QTest::newRow("the grid's menu") << "menu";
    }
    // Three edits, a restore and the undoing of that restore make five writes. Each keeps the text
    // it replaced, so the list grows from 4 rows to 5 and then 6.
    void listsChoosesAndRestores()
    {
        QFETCH(QString, how);
        start(memos());
        Form_qrn->ADOTable_qrn->moveTo(1);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("甲"));
        typeAndSave("一");
        typeAndSave("二");
        // A change still being typed is written before the list is read.
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::Start);
        UserInput::type(Form_qrn->DBMemo_nr, "三");
        // "三" is not in the file yet, so its presence in the list later proves that opening the
        // dialog wrote it.
        QCOMPARE(contentInFile("甲"), QString("二一first"));

        const QString here = ComputerId::get();
        QStringList listed, afterRestore, afterUndo;
        QString caption, note, diff, restoredText, restoredInFile;
        // Both start with the opposite of what is expected, so the test fails if the function
        // below never runs.
        bool currentRestorable = true, oldestRestorable = false;
        // Values are only collected here. A failed QCOMPARE returns from the enclosing function,
        // which here would be this lambda, and the dialog would stay open.
        ModalAnswerer answer("HistoryDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<HistoryDialog*>(window);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            note = dialog->Label_shm->text();
            listed = rows(dialog);
            currentRestorable = dialog->Button_hf->isEnabled();
            // The newest version is on top, so the last row is the text from before the first
            // edit.
            choose(dialog, dialog->TableWidget_lb->rowCount() - 1);
            oldestRestorable = dialog->Button_hf->isEnabled();
            diff = marked(dialog->Memo_bb);
            dialog->Button_hf->click();
            // Read while the dialog is still open: a restore takes effect in the editor and in the
            // file at once, not on closing.
            restoredText = Form_qrn->DBMemo_nr->toPlainText();
            restoredInFile = contentInFile("甲");
            afterRestore = rows(dialog);
            // The restore is undone the same way: the version it replaced, restored.
            choose(dialog, 1);
            dialog->Button_hf->click();
            afterUndo = rows(dialog);
            dialog->Button_gb->click();
        });
        if (how == "menu") {
            QVERIFY(Form_qrn->DBGrid_bg->actions().contains(Form_qrn->commands->history));
            Form_qrn->commands->history->trigger();
        } else {
            // The cast gives both branches of the conditional a common type, as the grid and the
            // editor are different classes.
            QWidget* target =
                how == "keys" ? static_cast<QWidget*>(Form_qrn->DBGrid_bg) : Form_qrn->DBMemo_nr;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(caption, QString("历史版本"));
        QVERIFY(!note.contains("还没有较早的版本"));
        // The time column varies: it is checked to be a time, then left out.
        const auto withoutTimes = [](QStringList list) {
            for (QString& row : list) {
                QStringList cells = row.split('|');
                if (cells[1] != "时间不详" &&
                    !QDateTime::fromString(cells[1], "yyyy-MM-dd HH:mm:ss").isValid())
                    cells[1] = "? " + cells[1];
                else
                    cells.removeAt(1);
                row = cells.join('|');
            }
            return list;
        };
        // Sizes are in UTF-8 bytes: three characters of 3 bytes plus "first" make 14, then 11, 8
        // and 5. The oldest text was in the file before any save, so its computer is unknown.
        QCOMPARE(withoutTimes(listed),
                 (QStringList{"当前|本机|14 字节|甲|三二一first", "|本机|11 字节|甲|二一first",
                              "|本机|8 字节|甲|一first", "|不详|5 字节|甲|first"}));
        QVERIFY(listed.last().contains("时间不详"));
        QVERIFY(!currentRestorable);
        QVERIFY(oldestRestorable);
        // The difference runs from the current text to the chosen one: what only the current text
        // has is struck out.
        QCOMPARE(diff, QString("[-三二一]first"));
        QCOMPARE(restoredText, QString("first"));
        QCOMPARE(restoredInFile, QString("first"));
        QCOMPARE(withoutTimes(afterRestore).mid(0, 2),
                 (QStringList{"当前|本机|5 字节|甲|first", "|本机|14 字节|甲|三二一first"}));
        QCOMPARE(afterRestore.size(), 5);
        QCOMPARE(withoutTimes(afterUndo).mid(0, 2),
                 (QStringList{"当前|本机|14 字节|甲|三二一first", "|本机|5 字节|甲|first"}));
        QCOMPARE(afterUndo.size(), 6);
        QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), QString("三二一first"));
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("内容").asString(), QString("三二一first"));
        QCOMPARE(contentInFile("甲"), QString("三二一first"));
        // The current text is a row in the list but not a stored version, so 6 rows mean 5 in the
        // table.
        QCOMPARE(versionsInFile(), 5);
        QCOMPARE(file->scalar("SELECT \"电脑\" FROM \"Quorrin\" WHERE \"标题\" = '甲'").toString(), here);
        QVERIFY(boxes->log.isEmpty());
    }

    void theTitleComesBackAndTheCurrentLinesAreMarks()
    {
        start(memos());
        Form_qrn->ADOTable_qrn->moveTo(1);
        // The title through its grid cell, then a line before the content.
        DBGrid* grid = Form_qrn->DBGrid_bg;
        UserInput::clickCell(grid, 0, 1);
        grid->editCurrentCell();
        // The cell's editor is a temporary widget that takes the focus when editing begins; the
        // check below makes sure it belongs to the grid.
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cell && grid->isAncestorOf(cell));
        UserInput::replaceText(cell, "新标题");
        QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(file->scalar("SELECT \"标题\" FROM \"Quorrin\" WHERE rowid = 1").toString(),
                 QString("新标题"));
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::Start);
        UserInput::type(Form_qrn->DBMemo_nr, "上一行");
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_Return);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(contentInFile("新标题"), QString("上一行\nfirst"));

        QString diff, fields;
        int lines = 0;
        ModalAnswerer answer("HistoryDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<HistoryDialog*>(window);
            // Two saves were made, so the last row has the old title as well as the old content,
            // and one restore must bring back both.
            choose(dialog, dialog->TableWidget_lb->rowCount() - 1);
            diff = marked(dialog->Memo_bb);
            lines = dialog->Memo_bb->document()->blockCount();
            fields = dialog->Label_bbzd->text();
            dialog->Button_hf->click();
            dialog->Button_gb->click();
        });
        Form_qrn->commands->history->trigger();
        // The chosen version's one line stays one line: the current text's line break is a mark.
        QCOMPARE(diff, QString("[-上一行↵]first"));
        QCOMPARE(lines, 1);
        QVERIFY2(fields.contains("标题 甲") && fields.contains("分组 工作"), qPrintable(fields));
        QCOMPARE(file->rows("SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" WHERE rowid = 1"),
                 (QList<QVariantList>{{"2024-05-01", "甲", "first", 1}}));
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("甲"));
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QString("甲"));
    }

    void theEditorsMenuCarriesIt()
    {
        start(memos());
        emit Form_qrn->DBMemo_nr->customContextMenuRequested(QPoint(5, 5));
        // The menu opens without blocking and is a child of the editor, which may have other
        // menus, so the visible one is taken.
        QMenu* shown = nullptr;
        for (QMenu* menu : Form_qrn->DBMemo_nr->findChildren<QMenu*>())
            if (menu->isVisible())
                shown = menu;
        QVERIFY(shown);
        QVERIFY(shown->actions().contains(Form_qrn->commands->history));
        QCOMPARE(Form_qrn->commands->history->shortcut(), QKeySequence("Ctrl+Shift+H"));
        // An open popup would keep grabbing the input, so it is closed before the test ends.
        shown->close();
    }

    // A memo with only its current text still gets a list of one row. In a file never written
    // neither time nor computer is known; a memo just saved in the window has both.
    void aMemoWithoutEarlierVersions_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("a file never written: no identity yet") << false;
        QTest::newRow("a new memo added in the window") << true;
    }
    void aMemoWithoutEarlierVersions()
    {
        QFETCH(bool, written);
        start(memos());
        if (written) {
            Form_qrn->Button_zj->click();
            QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
            QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("标题"));
        }
        QStringList listed;
        QString note;
        bool restorable = true;
        ModalAnswerer answer("HistoryDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<HistoryDialog*>(window);
            listed = rows(dialog);
            note = dialog->Label_shm->text();
            restorable = dialog->Button_hf->isEnabled();
            dialog->Button_gb->click();
        });
        // Opening the dialog through the action blocks until the function above has closed it.
        Form_qrn->commands->history->trigger();
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed[0].startsWith(written ? "当前|" : "当前|时间不详|不详|"), qPrintable(listed[0]));
        QCOMPARE(listed[0].contains("|本机|"), written);
        QCOMPARE(note, QString("这条备忘还没有较早的版本"));
        QVERIFY(!restorable);
        // Looking changes nothing: a file never written stays without the versions.
        QCOMPARE(file->rows("SELECT 1 FROM sqlite_master WHERE name = '版本'").isEmpty(), !written);
    }

    // A deletion that is undone stays in the history as a row of its own. It can be chosen and
    // says that the memo was deleted, but has no text to bring back.
    void aDeletionMarkIsShownNotRestored()
    {
        start(memos());
        Form_qrn->ADOTable_qrn->moveTo(1);
        Form_qrn->Button_shch->click();
        Form_qrn->DBGrid_bg->setFocus();
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("甲"));
        QString state, shown;
        bool restorable = true;
        ModalAnswerer answer("HistoryDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<HistoryDialog*>(window);
            for (int row = 0; row < dialog->TableWidget_lb->rowCount(); ++row)
                if (dialog->TableWidget_lb->item(row, 0)->text() == "已删除") {
                    state = "已删除";
                    // The row has to be chosen first, as the restore button and the description
                    // follow the chosen version. If no such row exists, the state stays empty and
                    // the test fails.
                    choose(dialog, row);
                    restorable = dialog->Button_hf->isEnabled();
                    shown = dialog->Label_bbzd->text();
                }
            dialog->Button_gb->click();
        });
        Form_qrn->commands->history->trigger();
        QCOMPARE(state, QString("已删除"));
        QVERIFY(!restorable);
        QVERIFY2(shown.contains("被删除"), qPrintable(shown));
    }
};

QTEST_MAIN(tst_history)
#include "tst_history.moc"
