#include "DBMemo.h"
#include "DraftKeeper.h"
#include "Field.h"
#include "LaunchedWindow.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "UnbreakableRun.h"
#include "Unit_qrn.h"

#include <QPushButton>
#include <QtTest>

namespace {

// About length characters of memo text: numbered Chinese and ASCII words, so that every part of
// it differs, with a line break after every lineWords words (0: one line).
QString words(int length, int lineWords)
{
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        text += QStringLiteral("第%1项 item-%1 内容，").arg(i);
        if (lineWords > 0 && i % lineWords == lineWords - 1)
            text += QLatin1Char('\n');
    }
    return text;
}

// length letters and digits in which no line may be broken, as a key or a hash pasted in.
QString unbroken(int length)
{
    static const QString digits =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    quint32 state = 20240601;
    while (text.size() < length) {
        state = state * 1664525u + 1013904223u;
        text += digits.at(int((state >> 16) % quint32(digits.size())));
    }
    return text;
}

} // namespace

// Large memos in the main window's content editor: what is typed into them reaches the file and
// the draft exactly, and a long stretch without a break opportunity is wrapped anywhere (wrapping
// it at word boundaries takes seconds to hours per keystroke) while other text keeps its words
// whole.
class tst_largememo : public QObject, LaunchedWindow {
    Q_OBJECT

    // Moves to the memo titled title.
    static bool show(const QString& title)
    {
        TableView& memos = *Form_qrn->ADOTable_qrn;
        for (int row = 1; row <= memos.recordCount(); ++row) {
            memos.moveTo(row);
            if (memos.fieldByName(QStringLiteral("标题")).asString() == title)
                return true;
        }
        return false;
    }

private slots:
    void cleanup()
    {
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void typingSavesExactText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("at"); // where the typing starts
        QTest::addColumn<bool>("anywhere");
        const QString line = words(60000, 0);
        QTest::newRow("one line") << line << int(line.size() / 2) << false;
        const QString lines = words(60000, 4);
        QTest::newRow("many lines") << lines << int(lines.size() / 2) << false;
        const QString key = unbroken(60000);
        QTest::newRow("one unbroken line") << key << int(key.size() / 2) << true;
        // Typing makes a stretch long enough: the wrapping changes as the keys go in.
        const QString before = words(3000, 0);
        const QString almost = before + unbroken(int(UnbreakableRun::longLength) - 2) + words(3000, 0);
        QTest::newRow("stretch grown by typing") << almost << int(before.size() + 500) << true;
    }
    void typingSavesExactText()
    {
        QFETCH(QString, content);
        QFETCH(int, at);
        QFETCH(bool, anywhere);
        start({{"2024-05-01", "大", content, 1}});
        DBMemo* memo = Form_qrn->DBMemo_nr;
        QCOMPARE(memo->toPlainText(), content);
        memo->setFocus();
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(at);
        memo->setTextCursor(cursor);
        typeText(memo, QStringLiteral("xyz"));
        QTest::keyClick(memo, Qt::Key_Backspace);
        typeText(memo, QStringLiteral("字w"));
        QTest::keyClick(memo, Qt::Key_Return);
        typeText(memo, QStringLiteral("新行"));
        memo->moveCursor(QTextCursor::End);
        typeText(memo, QStringLiteral("末尾"));
        const QString expected =
            content.left(at) + QStringLiteral("xy字w\n新行") + content.mid(at) + QStringLiteral("末尾");
        QCOMPARE(memo->wordWrapMode(),
                 anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Edit);

        // The draft, as its timer writes it about two seconds after the last key.
        Form_qrn->findChild<DraftKeeper*>(QStringLiteral("DraftKeeper"))->saveNow();
        QCOMPARE(file->scalar(QStringLiteral("SELECT \"内容\" FROM \"草稿\"")).toString(), expected);
        Form_qrn->Button_bc->click();
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        QCOMPARE(file->scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\"")).toString(), expected);
        QCOMPARE(file->scalar(QStringLiteral("SELECT count(*) FROM \"草稿\"")).toInt(), 0);
        QCOMPARE(memo->toPlainText(), expected);
        QVERIFY(boxes->log.isEmpty());
    }

    // Each memo shown is wrapped as its own text needs.
    void wrappingFollowsTheShownMemo()
    {
        const QString key = unbroken(50000);
        const QString text = words(50000, 0);
        start({{"2024-05-01", "key", key, 1}, {"2024-05-02", "text", text, 1}});
        DBMemo* memo = Form_qrn->DBMemo_nr;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(show(QStringLiteral("key")));
            QCOMPARE(memo->toPlainText(), key);
            QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
            QVERIFY(show(QStringLiteral("text")));
            QCOMPARE(memo->toPlainText(), text);
            QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        QVERIFY(boxes->log.isEmpty());
    }
};

QTEST_MAIN(tst_largememo)
#include "tst_largememo.moc"
