#include "DataError.h"
#include "Database.h"
#include "Statement.h"
#include "TwoComputers.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QtTest>

// Rounds of edits on two computers whose windows work on copies Syncthing keeps alike, among them
// the rounds where both saved before the sync caught up: after each round both files hold every
// edit, no conflict copy is left beside either, no memo is there twice and no box appeared.
class tst_syncrounds : public QObject {
    Q_OBJECT

    using C = TwoComputers;

    static QList<C::Memo> twoMemos()
    {
        return {{QStringLiteral("会议纪要"), QStringLiteral("周一上午九点")},
                {QStringLiteral("购物"), QStringLiteral("牛奶、面包")}};
    }

    // Waits until the two computers are done with a round: in sync, no conflict copy beside either
    // file, the two files holding the same memos; false (with what was last seen) after timeoutMs.
    static bool settle(C& computers, QString& seen, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (!computers.pair.waitUntilInSync()) {
                seen = computers.pair.error();
                continue;
            }
            const QStringList a = computers.memosOnDisk(C::A);
            const QStringList b = computers.memosOnDisk(C::B);
            const QStringList copies = computers.conflictCopies(C::A) + computers.conflictCopies(C::B);
            seen = QStringLiteral("A: %1\nB: %2\nconflict copies: %3")
                       .arg(a.join(" / "), b.join(" / "), copies.join(" / "));
            if (copies.isEmpty() && a == b)
                return true;
            QTest::qWait(500);
        }
        return false;
    }
    // The memo's content on both computers' files, every memo there once.
    static void holds(C& computers, const QString& title, const QString& content)
    {
        for (const C::Node node : {C::A, C::B}) {
            QStringList memos = computers.memosOnDisk(node);
            QCOMPARE(memos.filter(QRegularExpression("^" + title + "\\|")),
                     QStringList{title + "|" + content});
            QCOMPARE(memos.removeDuplicates(), 0);
        }
    }
    // Neither window showed a box or dialog but the ones the user's own steps open (kinds).
    static void noBoxes(C& computers, const QList<C::Node>& nodes = {C::A, C::B},
                        const QStringList& kinds = {})
    {
        for (const C::Node node : nodes) {
            QStringList texts;
            for (const QJsonObject& box : computers.boxesShown(node))
                if (!kinds.contains(box["kind"].toString()))
                    texts << QString::fromUtf8(QJsonDocument(box).toJson(QJsonDocument::Compact));
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join('\n')));
        }
    }
    // A text among the memo's earlier versions on the node's file.
    static bool kept(C& computers, C::Node node, const QString& text)
    {
        return !C::toolRows(computers.dataPath(node),
                            QStringLiteral("SELECT 1 FROM \"版本\" WHERE \"内容\" = '%1';").arg(text))
                    .isEmpty();
    }

private slots:
    // The four rounds measured with the earlier program: A's change reaching B and B editing the
    // same memo after it; A and B editing different memos apart; both editing one memo apart; and
    // a last edit with both online.
    void fourRounds()
    {
        C computers;
        if (!computers.begin(twoMemos()))
            return;
        QString seen;

        computers.playTogether(C::edit("会议纪要", "A 改：周二下午"), {});
        QTRY_VERIFY_WITH_TIMEOUT(computers.shownMemos(C::B).contains("会议纪要|A 改：周二下午"), 30000);
        computers.playTogether({}, C::edit("会议纪要", "B 接着改：周二下午三点"));
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "会议纪要", "B 接着改：周二下午三点");

        computers.playApart(C::B, C::edit("会议纪要", "A 离线时改"), C::edit("购物", "B 离线时改"));
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "会议纪要", "A 离线时改");
        holds(computers, "购物", "B 离线时改");

        computers.playApart(C::B, C::edit("会议纪要", "A 的版本"), C::edit("会议纪要", "B 的版本"));
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        // The later one is current; the other is kept among the memo's versions on both.
        holds(computers, "会议纪要", "B 的版本");
        QVERIFY(kept(computers, C::A, "A 的版本"));
        QVERIFY(kept(computers, C::B, "A 的版本"));

        computers.playTogether(C::edit("购物", "最后一轮"), {});
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "购物", "最后一轮");
        QTRY_VERIFY_WITH_TIMEOUT(computers.shownMemos(C::B).contains("购物|最后一轮"), 30000);
        QVERIFY(computers.shownMemos(C::A).contains("会议纪要|B 的版本"));
        noBoxes(computers);
        computers.closeInTurn();
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "会议纪要", "B 的版本");
        holds(computers, "购物", "最后一轮");
    }

    // Apart: a delete on one computer against an edit on the other keeps the memo with the edit;
    // a group added on each computer gives both groups, each with its memo.
    void deleteAgainstEditAndGroups()
    {
        C computers;
        if (!computers.begin(twoMemos()))
            return;
        QString seen;
        computers.playApart(C::B, C::remove("购物"), C::edit("购物", "B 改了，还要"));
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "购物", "B 改了，还要");

        computers.playApart(C::B, C::addGroup("家庭"), C::addGroup("学习"));
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        for (const C::Node node : {C::A, C::B}) {
            QStringList groups =
                C::toolRows(computers.dataPath(node), "SELECT \"分组\" FROM \"分组\" ORDER BY \"fz\";");
            QVERIFY2(groups.contains("家庭") && groups.contains("学习"), qPrintable(groups.join(" / ")));
            QCOMPARE(groups.removeDuplicates(), 0);
        }
        noBoxes(computers, {C::A, C::B}, {"TForm_fz"});
    }

    // A password set on A while B is offline and edits: both files end with B's edit and every
    // memo, under one key, and neither window asked anything.
    void passwordSetApart()
    {
        C computers;
        if (!computers.begin(twoMemos()))
            return;
        QString seen;
        computers.playApart(C::B, C::setPassword("", "暗号"), C::edit("购物", "B 离线时改"));
        // The files settle under whichever key the copy Syncthing kept has.
        const QDeadlineTimer deadline(60000);
        QStringList a, b;
        const auto read = [&](C::Node node) {
            QStringList rows;
            for (const FileKey& key : {FileKey::builtIn(), FileKey::forPassword("暗号")}) {
                try {
                    Database db(computers.dataPath(node), key, Database::Mode::ReadOnly);
                    Statement memos(db, "SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY \"标题\"");
                    while (memos.step())
                        rows << memos.columnText(0) + "|" + memos.columnText(1);
                    return rows;
                } catch (const DataError&) {
                }
            }
            return rows;
        };
        int asked = 0;
        while (!deadline.hasExpired()) {
            // The computer that gets the file with the password it lacks asks for it, once.
            for (const C::Node node : {C::A, C::B}) {
                if (computers.window(node).send({"typepassword", "暗号"}, 5000))
                    ++asked;
                else if (computers.window(node).error().contains("refused"))
                    QFAIL(qPrintable(computers.window(node).error()));
            }
            QVERIFY2(computers.pair.waitUntilInSync(), qPrintable(computers.pair.error()));
            a = read(C::A);
            b = read(C::B);
            if (a == b && computers.conflictCopies(C::A).isEmpty() &&
                computers.conflictCopies(C::B).isEmpty())
                break;
            QTest::qWait(500);
        }
        QCOMPARE(a, b);
        QCOMPARE(a.size(), 2);
        QVERIFY2(a.join(" / ").contains("B 离线时改"), qPrintable(a.join(" / ")));
        QVERIFY(computers.conflictCopies(C::A).isEmpty() && computers.conflictCopies(C::B).isEmpty());
        QVERIFY(asked <= 1);
        // Besides that question and A's boxes of setting the password, nothing was said: the
        // password typed is taken even when the file under the name is being replaced again, and a
        // conflict copy asked about that A merged and put away meanwhile ends the question.
        noBoxes(computers, {C::B}, {"BackupPasswordDialog"});
    }

    // A program killed while the conflict copy waits to be merged (or during the merge): started
    // again, it merges the copy, and nothing is lost.
    void killDuringMerge()
    {
        C computers;
        if (!computers.begin(twoMemos()))
            return;
        QVERIFY2(computers.pair.goOffline(C::B), qPrintable(computers.pair.error()));
        computers.play(C::A, C::edit("会议纪要", "A 的"));
        computers.play(C::B, C::edit("购物", "B 的"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(computers.pair.goOnline(C::B), qPrintable(computers.pair.error()));
        // The conflict copy lands on both sides; B's program dies as it appears.
        QTRY_VERIFY_WITH_TIMEOUT(!computers.conflictCopies(C::B).isEmpty() ||
                                     computers.memosOnDisk(C::B).contains("会议纪要|A 的"),
                                 30000);
        computers.killWindow(C::B);
        computers.open(C::B);
        if (QTest::currentTestFailed())
            return;
        QString seen;
        QVERIFY2(settle(computers, seen), qPrintable(seen));
        holds(computers, "会议纪要", "A 的");
        holds(computers, "购物", "B 的");
        noBoxes(computers, {C::A});
    }
};

WINDOW_PROCESS_TEST_MAIN(tst_syncrounds)
#include "tst_syncrounds.moc"
