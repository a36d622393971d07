/*
 * Drives the real main window through clicks and key presses and checks the notices laid over its
 * memo grid. A window test calls start(), which writes the data file, sets up the recorder of
 * message boxes and launches the program; cleanup() then takes these down after every data row.
 * Commands are judged from three sides: the count of memos in the file, the signals the hint sent,
 * and the hint's text and place as verifyShown() sees them. The size texts are checked apart, with
 * no window.
 */
#include "ClickLabel.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DataSize.h"
#include "Field.h"
#include "GridHint.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Translations.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The short notices at the foot of the memo grid, for commands that would otherwise say nothing:
// why adding does nothing, what a compaction gave back, how to undo a delete; and the question
// before Ctrl+Delete in the grid, in Chinese.
class tst_notices : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    // Stands in for real message boxes from start() until cleanup(); ctrlDeleteAsksInChinese()
    // drops it early so that the real box opens.
    std::unique_ptr<RecordingPresenter> boxes;

    // Groups 0 "全部", 1 "工作", 2 "生活"; shownGroup is shown at start.
    void start(int shownGroup = 1, int memoCount = 3)
    {
        // The order matters: memos and shown group must be in the file, and the recorder in place,
        // before the launch reads the one and might use the other.
        file = std::make_unique<TestDataFile>();
        // The day wraps so that dates stay valid: i = 59 gives 59 % 28 + 1 = 4, "2024-05-04". The
        // long contents give the file bulk, which the compaction test needs.
        QList<QVariantList> memos;
        for (int i = 0; i < memoCount; ++i)
            memos.append({QString("2024-05-%1").arg(i % 28 + 1, 2, 10, QChar('0')), QString("memo %1").arg(i),
                          QString(3000, QChar(u'文')), 1});
        file->setMemos(memos);
        file->exec(QStringLiteral("UPDATE \"初始化\" SET \"分组\" = %1").arg(shownGroup));
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        // Focus and key presses count only in an active window, so the tests wait for it here.
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }
    // Counts in the file itself, not in the window's table, so a change shows only once it is
    // written.
    int memosInFile() const { return file->scalar("SELECT count(*) FROM \"Quorrin\"").toInt(); }
    static GridHint* hint() { return Form_qrn->GridHint_tsh; }
    // The current row's band in the grid's own coordinates.
    static QRect currentRow()
    {
        DBGrid* grid = Form_qrn->DBGrid_bg;
        // visualRect() answers in viewport coordinates, while the hint's geometry is compared with
        // the grid's own rectangle, hence the mapping below. With no current row the result is a
        // null rectangle, which intersects nothing.
        QRect cell = grid->visualRect(grid->currentIndex());
        if (!cell.isValid())
            return {};
        cell.moveTopLeft(grid->viewport()->mapTo(grid, cell.topLeft()));
        return QRect(0, cell.top(), grid->width(), cell.height());
    }
    // The notice is shown whole inside the grid, at its foot or, over the current row, at the top
    // of the rows.
    static void verifyShown(const QString& text)
    {
        QVERIFY(hint()->isVisible());
        QCOMPARE(hint()->text(), text);
        const QRect grid = Form_qrn->DBGrid_bg->rect();
        const QRect at = hint()->geometry();
        QVERIFY(grid.contains(at));
        // In a grid 400 high the notice must end below 300 or begin above 100.
        QVERIFY(at.bottom() > grid.height() * 3 / 4 || at.top() < grid.height() / 4);
        // Wrapped text needs more height at a smaller width; a lower label would cut off lines.
        QVERIFY(hint()->height() >= hint()->heightForWidth(hint()->width()));
        QVERIFY(!at.intersects(currentRow()));
    }

private slots:
    void cleanup()
    {
        // The window goes first, while the recorder and the data file it works with still exist.
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void addingSaysWhyNot_data()
    {
        QTest::addColumn<int>("shownGroup");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        const QString all = "显示“全部”时不能增加：请先选择一个分组（Ctrl+G）";
        const QString search = "搜索结果中不能增加：清空搜索内容后按回车，或重新选择分组";
        // Three ways to add times three states make nine rows; an empty text means that the memo
        // is added and no notice appears.
        for (const char* how : {"增加", "天数", "Ctrl+D"}) {
            QTest::addRow("全部 shown, %s", how) << 0 << false << how << all;
            QTest::addRow("after a search, %s", how) << 1 << true << how << search;
            QTest::addRow("a group shown, %s", how) << 1 << false << how << QString();
        }
    }
    void addingSaysWhyNot()
    {
        QFETCH(int, shownGroup);
        QFETCH(bool, searched);
        QFETCH(QString, how);
        QFETCH(QString, text);
        start(shownGroup);
        // Group 1 is shown here as well, so the search alone must be what blocks adding.
        if (searched) {
            Form_qrn->DBEdit_ssnr->setFocus();
            UserInput::type(Form_qrn->DBEdit_ssnr, "memo");
            QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
        }
        // Attached after the search, so that only notices from the command itself are counted.
        QSignalSpy hints(hint(), &GridHint::hinted);
        if (how == "增加") {
            QTest::mouseClick(Form_qrn->Button_zj, Qt::LeftButton);
        } else if (how == "天数") {
            QTest::mouseClick(Form_qrn->Label_day, Qt::LeftButton);
        } else {
            Form_qrn->DBMemo_nr->setFocus();
            QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_D, Qt::ControlModifier);
        }
        QVERIFY(boxes->log.isEmpty());
        if (text.isEmpty()) {
            // The three memos from start() and the one just added.
            QCOMPARE(memosInFile(), 4);
            QCOMPARE(hints.size(), 0);
            QVERIFY(!hint()->isVisible());
            return;
        }
        QCOMPARE(memosInFile(), 3);
        QCOMPARE(hints.size(), 1);
        QCOMPARE(hints[0][0].toString(), text);
        verifyShown(text);
        // It stays while the user moves on, unlike a tool tip.
        Form_qrn->DBGrid_bg->setFocus();
        QVERIFY(hint()->isVisible());
    }

    void noticeFollowsTheGridsSize()
    {
        start(0);
        QTest::mouseClick(Form_qrn->Button_zj, Qt::LeftButton);
        Form_qrn->resize(620, 300);
        // Lets pending layout and resize events arrive before the geometry is read.
        QCoreApplication::processEvents();
        verifyShown("显示“全部”时不能增加：请先选择一个分组（Ctrl+G）");
        QCOMPARE(hint()->width(), Form_qrn->DBGrid_bg->width() - 8);
    }

    void noticeKeepsTheCurrentRowInSight_data()
    {
        QTest::addColumn<bool>("lastCurrent");
        QTest::newRow("the first memo current: at the foot") << false;
        QTest::newRow("the last memo current, at the foot of the rows: at the top") << true;
    }
    void noticeKeepsTheCurrentRowInSight()
    {
        QFETCH(bool, lastCurrent);
        // Sixty memos are more than the grid shows at once, so moving to the last one puts it at
        // the foot of the rows.
        start(0, 60);
        if (lastCurrent)
            Form_qrn->ADOTable_qrn->moveTo(60);
        // Without this check a missing current row would let the overlap test in verifyShown()
        // pass for nothing.
        QVERIFY(currentRow().isValid());
        QTest::mouseClick(Form_qrn->Button_zj, Qt::LeftButton);
        verifyShown("显示“全部”时不能增加：请先选择一个分组（Ctrl+G）");
        const int gridHeight = Form_qrn->DBGrid_bg->height();
        // Must hold both ways: in the top quarter with the last memo current, and not there with
        // the first.
        QCOMPARE(hint()->geometry().top() < gridHeight / 4, lastCurrent);
    }

    void compactionSaysHowMuch()
    {
        start(1, 150);
        // Deleted rows leave free pages for the compaction to give back.
        file->exec("DELETE FROM \"Quorrin\" WHERE rowid % 3 <> 0");
        // Measured after the delete, since SQLite keeps freed pages in the file until it is
        // compacted.
        const qint64 before = QFileInfo(file->dataPath()).size();
        QSignalSpy hints(hint(), &GridHint::hinted);
        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);
        // A new QFileInfo, because an existing one may return its cached size.
        const qint64 after = QFileInfo(file->dataPath()).size();
        QVERIFY2(after < before, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
        const QString text = "压缩完成：" + DataSize::text(before) + " → " + DataSize::text(after);
        // The expected text is built with DataSize itself, so the pattern checks its form
        // independently: one decimal, in KB or MB.
        QVERIFY2(QRegularExpression("^压缩完成：\\d+\\.\\d [KM]B → \\d+\\.\\d [KM]B$").match(text).hasMatch(),
                 qPrintable(text));
        QCOMPARE(hints.size(), 1);
        QCOMPARE(hints[0][0].toString(), text);
        verifyShown(text);
        QVERIFY(boxes->log.isEmpty());
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 字节";
        QTest::newRow("under a kilobyte") << qint64(1023) << "1023 字节";
        QTest::newRow("a kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("a page over 40 KB") << qint64(41984) << "41.0 KB";
        // 1048575 / 1024 rounds to 1024.0, which must move up a unit rather than read "1024.0 KB".
        QTest::newRow("just under a megabyte, rounded up") << qint64(1048575) << "1.0 MB";
        QTest::newRow("12.5 MB") << qint64(13107200) << "12.5 MB";
        // 10590617 bytes are a hair under 10.1 MB, so cutting off decimals instead of rounding
        // would give 10.0.
        QTest::newRow("10.1 MB") << qint64(10590617) << "10.1 MB";
        // The leading qint64 keeps the product in 64 bits; 3221225472 does not fit an int.
        QTest::newRow("3 GB") << qint64(3) * 1024 * 1024 * 1024 << "3.0 GB";
        QTest::newRow("beyond a terabyte stays in GB")
            << qint64(2) * 1024 * 1024 * 1024 * 1024 << "2048.0 GB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(DataSize::text(bytes), text);
    }

    void deleteSaysHowToUndo_data()
    {
        // The answer in "confirmed" is handed over only for the keys; the button's row sets none.
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("删除") << false << true;
        QTest::newRow("Ctrl+Delete in the grid") << true << true;
        QTest::newRow("Ctrl+Delete in the grid, cancelled") << true << false;
    }
    void deleteSaysHowToUndo()
    {
        QFETCH(bool, byKeys);
        QFETCH(bool, confirmed);
        start();
        // Records count from 1, so the second is "memo 1", the title expected back after the undo.
        Form_qrn->ADOTable_qrn->moveTo(2);
        QSignalSpy hints(hint(), &GridHint::hinted);
        if (byKeys) {
            // Set beforehand, because the question is answered while the key press is still being
            // handled.
            boxes->answers = {confirmed};
            Form_qrn->DBGrid_bg->setFocus();
            QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Delete, Qt::ControlModifier);
        } else {
            QTest::mouseClick(Form_qrn->Button_shch, Qt::LeftButton);
        }
        if (!confirmed) {
            QCOMPARE(memosInFile(), 3);
            QCOMPARE(hints.size(), 0);
            return;
        }
        QCOMPARE(memosInFile(), 2);
        QCOMPARE(hints.size(), 1);
        verifyShown("已删除，Ctrl+Z 可撤销");
        // Ctrl+Z works where the focus is now: on the grid, or on "删除" after a click on it.
        QWidget* focus = QApplication::focusWidget();
        // The cast gives both branches a common type; the two widget classes have none of their
        // own.
        QCOMPARE(focus, byKeys ? static_cast<QWidget*>(Form_qrn->DBGrid_bg) : Form_qrn->Button_shch);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memosInFile(), 3);
        // The undo also makes the restored memo the current record again.
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("memo 1"));
    }

    // The real box, with Qt's Chinese buttons: nothing of it is English.
    void ctrlDeleteAsksInChinese()
    {
        // Installed before the box is created, so that its standard buttons take their Chinese
        // texts.
        QVERIFY(Translations::install());
        start();
        boxes.reset();
        QString caption, text;
        QStringList buttons;
        // Must exist before the key press, which does not return until the modal box closes.
        ModalAnswerer answer("QMessageBox", [&](QWidget* window) {
            auto* box = static_cast<QMessageBox*>(window);
            caption = box->windowTitle();
            text = box->text();
            // Strips the shortcut marks: "取消(&C)" becomes "取消", and a bare "&" goes too.
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove(QRegularExpression("\\(&.\\)$")).remove('&');
            // Rejecting ends the box without consent, so all three memos must remain.
            box->reject();
        });
        Form_qrn->DBGrid_bg->setFocus();
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(caption, QString("确认"));
        QCOMPARE(text, QString("删除这条记录吗？"));
        // Button order differs between platforms; sorted by code point, "取消" comes before "确定".
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"取消", "确定"}));
        QCOMPARE(memosInFile(), 3);
    }
};

QTEST_MAIN(tst_notices)
#include "tst_notices.moc"
