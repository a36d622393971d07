/*
 * Edits copies of one small data file separately, merges them with MemoMerge and compares what the
 * files then hold. Most tests take the same path: an ancestor file is made and copied, the copies
 * are edited under a set clock, one is merged into another, and the result is read back as a
 * snapshot, as single columns or as raw bytes. Times are given as seconds after kNow, so a test
 * decides which side is later. Further tests cover group edits made through a MemoSession, the
 * places of windows, an older index, the summary line and the copies a merge refuses.
 */
#include "CopySnapshot.h"
#include "DataFixture.h"
#include "GroupHistory.h"
#include "KeptCopy.h"
#include "MemoHistory.h"
#include "MemoIdentity.h"
#include "MemoMerge.h"
#include "MemoSession.h"
#include "MemoTrash.h"
#include "MergeSides.h"
#include "Transaction.h"
#include "WindowPlaces.h"

#include <QtTest>
#include <functional>
#include <sqlcipher/sqlite3.h>

using namespace fixture;
using namespace mergesides;

// Lets an Edit travel through the test tables: QFETCH gets its values back from Qt's meta-type
// system, which has to know the type. The macro has to stand at global scope and ahead of the
// first use of Edit as a column.
Q_DECLARE_METATYPE(Edit)

// Two copies of one file edited apart come together again: merged either way round they hold the
// same memos, versions and groups; merged again nothing changes; the copy merged in is never
// written (a merge that fails: tst_mergefaults).
class tst_memomerge : public QObject {
    Q_OBJECT

private slots:
    // The session's computer id goes into a folder of the test's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A row's shown lines read title, content, group name and a mark; the mark is 1 for a memo
    // both sides touched and 0 otherwise. A default Edit() stands for a side that is left alone.
    void bothOrdersAgree_data()
    {
        QTest::addColumn<bool>("identified"); // the common ancestor was written once
        QTest::addColumn<Edit>("editA");      // made a minute after the ancestor
        QTest::addColumn<Edit>("editB");      // made bAt seconds after it
        QTest::addColumn<int>("bAt");
        QTest::addColumn<QStringList>("shown"); // none: which side wins is the ids' draw
        QTest::addColumn<QStringList>("trash");
        // Group 1 is 工作 and group 2 is 生活, which is why an edit setting 分组 to "1" shows up below
        // as 工作.
        const QStringList untouched{"丙|三|生活|0", "乙|二|工作|0", "甲|一|工作|0"};

        QTest::newRow("added on one side")
            << true << Edit([](KeptCopy& f) { f.add("丁", "四", 2); }) << Edit() << 120
            << QStringList{"丁|四|生活|0", "丙|三|生活|0", "乙|二|工作|0", "甲|一|工作|0"} << QStringList{};
        QTest::newRow("changed on one side")
            << true << Edit([](KeptCopy& f) { f.post("甲", "内容", "一改"); }) << Edit() << 120
            << QStringList{"丙|三|生活|0", "乙|二|工作|0", "甲|一改|工作|0"} << QStringList{};
        // A delete met by no change on the other side goes through, and the memo is then expected
        // in the trash of both merged files, not merely gone from the list.
        QTest::newRow("deleted on one side")
            << true << Edit() << Edit([](KeptCopy& f) { f.remove("乙"); }) << 120
            << QStringList{"丙|三|生活|0", "甲|一|工作|0"} << QStringList{"乙"};
        // B's edit comes at 120 seconds and A's at 60, so 乙方改 stays and 甲 is marked 1. 丙 was moved
        // by B alone, so the move is taken over and its mark stays 0.
        QTest::newRow("changed on both: the later stays")
            << true << Edit([](KeptCopy& f) { f.post("甲", "内容", "甲方改"); }) << Edit([](KeptCopy& f) {
                   f.post("甲", "内容", "乙方改");
                   f.post("丙", "分组", "1");
               })
            << 120 << QStringList{"丙|三|工作|0", "乙|二|工作|0", "甲|乙方改|工作|1"} << QStringList{};
        // A change outweighs a delete: 乙 comes back with the changed content, is marked 1 and is
        // not in the trash. Here the change is also the later of the two; the next row turns the
        // times round.
        QTest::newRow("deleted on one, changed on the other")
            << true << Edit([](KeptCopy& f) { f.remove("乙"); })
            << Edit([](KeptCopy& f) { f.post("乙", "内容", "二改"); }) << 120
            << QStringList{"丙|三|生活|0", "乙|二改|工作|1", "甲|一|工作|0"} << QStringList{};
        // The delete is a minute later than the change, 120 seconds against 60, and still loses.
        // Time decides between two changes, not between a change and a delete.
        QTest::newRow("changed, then deleted on the other")
            << true << Edit([](KeptCopy& f) { f.post("乙", "内容", "二改"); })
            << Edit([](KeptCopy& f) { f.remove("乙"); }) << 120
            << QStringList{"丙|三|生活|0", "乙|二改|工作|1", "甲|一|工作|0"} << QStringList{};
        // Both sides give their new group the number 3, yet they are two groups. Memos have to
        // follow the group they were put in, not its number: 甲 ends in 读书, while 丙 and 丁 end in
        // 旅行. Matching by number would throw the three memos together.
        QTest::newRow("group added on both under one number") << true << Edit([](KeptCopy& f) {
            f.addGroup(3, "读书");
            f.post("甲", "分组", "3");
        }) << Edit([](KeptCopy& f) {
            f.addGroup(3, "旅行");
            f.post("丙", "分组", "3");
            f.add("丁", "四", 3);
        }) << 120 << QStringList{"丁|四|旅行|0", "丙|三|旅行|0", "乙|二|工作|0", "甲|一|读书|0"}
                                                              << QStringList{};
        // The new name shows on 甲 and 乙, the two memos of the group, and neither is marked: a
        // rename is a change of the group and not of its memos.
        QTest::newRow("group renamed on one side")
            << true << Edit() << Edit([](KeptCopy& f) { f.renameGroup("工作", "事业"); }) << 120
            << QStringList{"丙|三|生活|0", "乙|二|事业|0", "甲|一|事业|0"} << QStringList{};
        QTest::newRow("renamed on both: the later name")
            << true << Edit([](KeptCopy& f) { f.renameGroup("工作", "事业"); })
            << Edit([](KeptCopy& f) { f.renameGroup("工作", "职业"); }) << 120
            << QStringList{"丙|三|生活|0", "乙|二|职业|0", "甲|一|职业|0"} << QStringList{};
        // A is still the plain ancestor while B has been written to. The merge can pair their
        // memos and groups because the identities a file is owed are derived from what it holds,
        // and so come out alike in both copies.
        QTest::newRow("an ancestor never written on one side") << false << Edit() << Edit([](KeptCopy& f) {
            f.post("甲", "内容", "一改");
            f.add("丁", "四", 1);
            f.renameGroup("生活", "家");
        }) << 120 << QStringList{"丁|四|工作|0", "丙|三|家|0", "乙|二|工作|0", "甲|一改|工作|0"}
                                                               << QStringList{};
        // With bAt at 60 both renames carry the same time, so the names themselves break the tie:
        // 职业 sorts after 事业 and wins. Without such a rule the result would depend on which file
        // was merged into which.
        QTest::newRow("renamed on both at once: the larger name")
            << true << Edit([](KeptCopy& f) { f.renameGroup("工作", "事业"); })
            << Edit([](KeptCopy& f) { f.renameGroup("工作", "职业"); }) << 60
            << QStringList{"丙|三|生活|0", "乙|二|职业|0", "甲|一|职业|0"} << QStringList{};
        // Equal times again, but for a memo. The empty shown list tells the test not to expect a
        // particular winner, just that the two merged files agree on one.
        QTest::newRow("changed on both at once")
            << true << Edit([](KeptCopy& f) { f.post("甲", "内容", "甲方改"); })
            << Edit([](KeptCopy& f) { f.post("甲", "内容", "乙方改"); }) << 60 << QStringList{}
            << QStringList{};
        QTest::newRow("nothing changed, never written")
            << false << Edit() << Edit() << 120 << untouched << QStringList{};
    }
    void bothOrdersAgree()
    {
        QFETCH(bool, identified);
        QFETCH(Edit, editA);
        QFETCH(Edit, editB);
        QFETCH(int, bAt);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, trash);
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir, identified);
        // A is edited a minute after the ancestor. A bAt of 120 makes B the later side by a
        // minute, and 60 makes it a tie.
        edit(a, kNow.addSecs(60), editA);
        edit(b, kNow.addSecs(bAt), editB);
        // Taken after the edits and before the merges, so a difference later on can come only from
        // the merging.
        const QByteArray aBytes = fileBytes(a);
        const QByteArray bBytes = fileBytes(b);

        // Both merges write to fresh copies, so the second starts from the edited files and not
        // from the result of the first. In the names, the file merged from comes first:
        // a-into-b.dat begins as a copy of b.
        const QString aIntoB = copyOf(dir, b, "a-into-b.dat");
        const QString bIntoA = copyOf(dir, a, "b-into-a.dat");
        merge(aIntoB, a);
        merge(bIntoA, b);
        // The copies merged in are left as they were.
        QCOMPARE(fileBytes(a), aBytes);
        QCOMPARE(fileBytes(b), bBytes);

        const CopySnapshot one = snapshot(aIntoB);
        const CopySnapshot other = snapshot(bIntoA);
        // Where the winner is not fixed, the check falls back to the mark: exactly one memo, the
        // one changed on both sides, may carry it.
        if (!shown.isEmpty())
            QCOMPARE(one.shown, shown);
        else
            QCOMPARE(one.shown.filter("|1").size(), 1);
        QCOMPARE(one.trash, trash);
        // The expected lists were held against one file; from here the other has to match it,
        // which is what makes the order of merging irrelevant.
        QCOMPARE(other.shown, one.shown);
        QCOMPARE(other.memos, one.memos);
        QCOMPARE(other.versions, one.versions);
        QCOMPARE(other.groups, one.groups);
        QCOMPARE(other.trash, one.trash);
        // The comparisons above set one file against the other and would miss a row doubled in
        // both; this one holds a single file's row count against its own versions.
        QCOMPARE(one.versionRows, int(one.versions.size()));

        // Again: nothing to bring, and the file is not even written.
        for (const auto& [into, from] : {std::pair{aIntoB, a}, std::pair{bIntoA, b}}) {
            // Read anew for each pair, after its first merge, as that result is what the second
            // merge must leave alone.
            const QByteArray before = fileBytes(into);
            QVERIFY(merge(into, from).nothing());
            QCOMPARE(fileBytes(into), before);
        }
    }

    // A memo changed on both sides keeps the losing version among its versions, on both sides.
    void changedOnBothKeepsBoth()
    {
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        edit(a, kNow.addSecs(60), [](KeptCopy& f) { f.post("甲", "内容", "甲方改"); });
        edit(b, kNow.addSecs(120), [](KeptCopy& f) { f.post("甲", "内容", "乙方改"); });
        const MemoMerge::Result result = merge(a, b);
        // A memo changed on both sides is counted here and not under memosChanged as well, so the
        // counts can be added up without taking it twice.
        QCOMPARE(result.memosChangedOnBoth, 1);
        QCOMPARE(result.memosChanged, 0);
        const QStringList contents = columnInFile(a, "版本", "内容");
        // 乙方改 is a minute later and becomes the memo's content. The versions then hold what it
        // displaced: 甲方改, the losing edit, and 一, the ancestor's content that both edits replaced.
        QVERIFY(contents.contains("甲方改"));
        QVERIFY(contents.contains("一"));
    }

    // The window's places of other computers come along in a merge where the other copy's are
    // newer or this file has none; this computer's own place stays as this file has it.
    void windowPlacesComeAlong_data()
    {
        QTest::addColumn<QStringList>("here"); // "B 10 20 600 400 5": B's place, saved 5 minutes in
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("after");
        // The merge runs as computer A. The other copy's place for A is eight minutes newer, 9
        // against 1, and is still passed over, while B's, unknown here, is taken.
        QTest::newRow("another computer's comes, this one's stays")
            << QStringList{"A 1 1 600 400 1"} << QStringList{"A 5 5 700 500 9", "B 2 2 610 410 1"}
            << QStringList{"A 1 1 600 400 1", "B 2 2 610 410 1"};
        QTest::newRow("a third computer's newer place wins")
            << QStringList{"C 3 3 620 420 1"} << QStringList{"C 4 4 630 430 2"}
            << QStringList{"C 4 4 630 430 2"};
        QTest::newRow("a third computer's older place does not")
            << QStringList{"C 3 3 620 420 2"} << QStringList{"C 4 4 630 430 1"}
            << QStringList{"C 3 3 620 420 2"};
        QTest::newRow("a file without places takes the other's")
            << QStringList{} << QStringList{"B 2 2 610 410 1"} << QStringList{"B 2 2 610 410 1"};
        QTest::newRow("a copy without places changes none")
            << QStringList{"B 2 2 610 410 1"} << QStringList{} << QStringList{"B 2 2 610 410 1"};
    }
    void windowPlacesComeAlong()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, other);
        QFETCH(QStringList, after);
        // Turns a letter into an id of the usual 32 characters: "B" becomes 32 times "b". The
        // first character is then enough to tell the computers apart when the places are read
        // back.
        const auto computer = [](const QString& letter) {
            return QString(32, letter.at(0).toLower());
        };
        // Writes places given as text into a file. The sixth number is in minutes, so "B 2 2 610
        // 410 1" is saved at kNow plus 60 seconds.
        const auto plant = [&](const QString& path, const QStringList& places) {
            Database db(path, key());
            for (const QString& entry : places) {
                const QStringList p = entry.split(' ');
                WindowPlaces::write(
                    db, {computer(p[0]), p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toInt(), {}},
                    kNow.addSecs(60 * p[5].toInt()));
            }
        };
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        plant(a, here);
        plant(b, other);
        {
            Database db(a, key());
            // The computer's id is passed in because the rule depends on it: the merge has to know
            // which place is this computer's own to leave that one alone.
            MemoMerge(db, computer("A")).from(b, FileKey(key()));
        }
        Database db(a, key());
        QStringList places;
        // Undoes what plant did, giving entries in the same text form: a place saved 120 seconds
        // after kNow reads back as 2. The time is part of the comparison, so a place brought over
        // must also keep the time it was saved.
        for (const WindowPlaces::Place& p : WindowPlaces::readAll(db))
            places << QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(p.computer.left(1).toUpper())
                          .arg(p.left)
                          .arg(p.top)
                          .arg(p.width)
                          .arg(p.height)
                          .arg(kNow.secsTo(MemoIdentity::timeOf(p.savedAt)) / 60);
        // Sorting frees the test from the order in which the places are read; the expected lists
        // are therefore written in order of their letters.
        places.sort();
        QCOMPARE(places, after);
    }

    void resultCounts()
    {
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        // Five edits, one for each count expected to be 1. They are made on a alone, so nothing
        // can count as changed on both.
        edit(a, kNow.addSecs(60), [](KeptCopy& f) {
            f.add("丁", "四", 1);
            f.post("甲", "内容", "一改");
            f.remove("丙");
            f.addGroup(3, "读书");
            f.renameGroup("工作", "事业");
        });
        const MemoMerge::Result result = merge(b, a);
        QCOMPARE(result.memosAdded, 1);
        // Just 甲 counts. 乙 belongs to the renamed group 工作, but a memo is not changed by a new
        // name of its group.
        QCOMPARE(result.memosChanged, 1);
        QCOMPARE(result.memosDeleted, 1);
        QCOMPARE(result.memosChangedOnBoth, 0);
        QCOMPARE(result.groupsAdded, 1);
        QCOMPARE(result.groupsRenamed, 1);
    }

    // Three copies merged round a ring, and once more, end alike.
    void threeCopiesInARing()
    {
        QTemporaryDir dir;
        const QString origin = ancestor(dir, true);
        const QString a = copyOf(dir, origin, "a.dat");
        const QString b = copyOf(dir, origin, "b.dat");
        const QString c = copyOf(dir, origin, "c.dat");
        edit(a, kNow.addSecs(60), [](KeptCopy& f) {
            f.add("丁", "四", 2);
            f.post("甲", "内容", "甲方改");
        });
        edit(b, kNow.addSecs(120), [](KeptCopy& f) {
            f.post("甲", "内容", "乙方改");
            f.renameGroup("生活", "家");
        });
        edit(c, kNow.addSecs(180), [](KeptCopy& f) {
            f.remove("丙");
            f.addGroup(3, "读书");
            f.post("乙", "分组", "3");
        });
        // The edits travel with the merges: b gets a's, c gets those of a and b, and a then gets
        // them all from c. b still lacks c's edits at that point, which is why it needs the fourth
        // merge.
        merge(b, a);
        merge(c, b);
        merge(a, c);
        merge(b, a);
        const CopySnapshot sa = snapshot(a);
        // 甲 shows b's content, as 120 seconds beats 60. 丁 was put in group 2 by a and shows 家, the
        // name b gave that group; 乙 follows c into 读书, and 丙 is gone.
        QCOMPARE(sa.shown, (QStringList{"丁|四|家|0", "乙|二|读书|0", "甲|乙方改|工作|1"}));
        QCOMPARE(snapshot(b), sa);
        // c did not change 甲 itself, so it is held to the same memos, versions and groups but not
        // to the shown list, which includes the mark for a change on both sides.
        QCOMPARE(snapshot(c).memos, sa.memos);
        QCOMPARE(snapshot(c).versions, sa.versions);
        QCOMPARE(snapshot(c).groups, sa.groups);
    }

    // A merge stopped at any of its steps leaves the file byte for byte as it was.
    void groupsWrittenThroughTheSession_data()
    {
        QTest::addColumn<bool>("moveTargets"); // the move menu's view rather than the group list
        QTest::newRow("the group list") << false;
        QTest::newRow("the move targets") << true;
    }
    // Groups renamed and added through the session's own views must reach the file with the
    // identity and time a merge goes by, whichever of the two views makes the edit.
    void groupsWrittenThroughTheSession()
    {
        QFETCH(bool, moveTargets);
        QTemporaryDir dir;
        const QString origin = ancestor(dir, false);
        const QString a = copyOf(dir, origin, "a.dat");
        {
            MemoSession session(a, FileKey(key()));
            // Replaces the clock before any group is written, so the stored times can be compared
            // with fixed text.
            session.groupHistory().now = [] {
                return kNow;
            };
            session.open();
            TableView& groups = moveTargets ? session.moveTargets() : session.groups();
            const int name = groups.fieldIndex(QStringLiteral("分组"));
            for (int row = 0; row < groups.recordCount(); ++row)
                if (groups.valueAt(row, name).toString() == QStringLiteral("生活")) {
                    // valueAt counts rows from 0 and moveTo from 1, hence the added one.
                    groups.moveTo(row + 1);
                    groups.edit();
                    groups.fieldByName(QStringLiteral("分组")).setAsString(QStringLiteral("家"));
                    groups.post();
                }
            groups.insert();
            groups.fieldByName(QStringLiteral("fz")).setAsInteger(3);
            groups.fieldByName(QStringLiteral("分组")).setAsString(QStringLiteral("读书"));
            groups.post();
        }
        QCOMPARE(columnInFile(a, "分组", "分组"), (QStringList{"全部", "工作", "家", "读书"}));
        // The two groups not touched have no time; the renamed and the added one carry the
        // session's clock. A merge needs this time to tell a later name from an earlier one.
        QCOMPARE(columnInFile(a, "分组", "改于"),
                 (QStringList{"", "", "2026-12-18T17:48:33.000Z", "2026-12-18T17:48:33.000Z"}));
        const QStringList ids = columnInFile(a, "分组", "身份");
        // A group that was in the file before gets the identity derived from its number and name,
        // here 0 and 全部. Another copy of the same file arrives at the same one without having seen
        // this copy.
        QCOMPARE(ids[0],
                 MemoIdentity::derivedGroupIdentity(FieldValue::fromInt(0), FieldValue::fromString("全部")));
        // A group made here must not get the derived identity: a group made elsewhere with the
        // same number and name would then have the same one, and the two would pass for one group.
        QVERIFY(ids[3] !=
                MemoIdentity::derivedGroupIdentity(FieldValue::fromInt(3), FieldValue::fromString("读书")));
        QCOMPARE(ids[3].size(), 32);
        // The copy never written takes the rename over its unchanged name, and the new group.
        const MemoMerge::Result result = merge(origin, a);
        QCOMPARE(result.groupsRenamed, 1);
        QCOMPARE(result.groupsAdded, 1);
        QCOMPARE(columnInFile(origin, "分组", "分组"), (QStringList{"全部", "工作", "家", "读书"}));
    }

    // A group moved up in the list (its values exchanged with the row above) keeps its identity and
    // its name's time: a merge then renames nothing and moves no memo to another group.
    void movedGroupKeepsItsIdentity()
    {
        QTemporaryDir dir;
        const QString origin = ancestor(dir, true);
        const QString a = copyOf(dir, origin, "a.dat");
        // The ancestor already has its identities, so they can be noted before the move and looked
        // for after it.
        const QStringList before = columnInFile(a, "分组", "身份");
        {
            MemoSession session(a, FileKey(key()));
            session.open();
            // Rows count from 0 here, and row 0 is 全部, so this exchanges 工作 and 生活.
            session.groups().exchangeRows(1, 2);
        }
        const QStringList names = columnInFile(a, "分组", "分组");
        const QStringList ids = columnInFile(a, "分组", "身份");
        QCOMPARE(names.mid(1, 2), (QStringList{"生活", "工作"}));
        // The identities have to move along with the names. Had they stayed in their rows, 工作's
        // identity would now bear the name 生活 and the other way round, and the merge would see two
        // renames.
        QCOMPARE(ids[1], before[2]);
        QCOMPARE(ids[2], before[1]);
        const MemoMerge::Result result = merge(origin, a);
        QCOMPARE(result.groupsRenamed, 0);
        QCOMPARE(result.memosChanged, 0);
    }

    // A file whose versions' index lacks the version ids (written before they were in it) has the
    // index made anew by its first merge, and either copy merges into the other as before; the one
    // with the older index, merged from, is only read.
    void olderVersionsIndex_data()
    {
        QTest::addColumn<bool>("olderInto"); // the older index on the copy merged into
        QTest::newRow("on the copy merged into") << true;
        QTest::newRow("on the copy merged from") << false;
    }
    void olderVersionsIndex()
    {
        QFETCH(bool, olderInto);
        QTemporaryDir dir;
        const auto [a, b] = twoCopies(dir);
        edit(a, kNow.addSecs(60), [](KeptCopy& f) {
            f.post("甲", "内容", "一改");
            f.remove("乙");
        });
        edit(b, kNow.addSecs(120), [](KeptCopy& f) { f.post("丙", "内容", "三改"); });
        const QString older = olderInto ? b : a;
        // Puts the older index in place after the edits and directly before the first merge,
        // leaving out the third column, 版本.
        Database(older, key())
            .exec("DROP INDEX \"版本_身份\"; CREATE INDEX \"版本_身份\" ON \"版本\" (\"身份\", \"改于\")");
        const auto indexColumns = [](const QString& path) {
            Database db(path, key());
            // In the rows of SQLite's index_info the third column is the indexed column's name,
            // and the rows follow the order within the index, so the returned list shows both.
            Statement info(db, "PRAGMA index_info(\"版本_身份\")");
            QStringList names;
            while (info.step())
                names << info.columnText(2);
            return names;
        };
        const QByteArray olderBytes = fileBytes(older);
        const MemoMerge::Result result = merge(b, a);
        QCOMPARE(result.memosChanged, 1);
        QCOMPARE(result.memosDeleted, 1);
        QCOMPARE(indexColumns(b), (QStringList{"身份", "改于", "版本"}));
        // Merged from, a has to keep its older index and its very bytes; remaking the index is
        // left to a merge that writes into it.
        if (!olderInto) {
            QCOMPARE(fileBytes(a), olderBytes);
            QCOMPARE(indexColumns(a), (QStringList{"身份", "改于"}));
        }
        // The other direction: a lacks just b's change of 丙, hence the one changed memo. As the
        // target now, a has its index brought up to date too.
        QVERIFY(merge(a, b).memosChanged == 1);
        QCOMPARE(indexColumns(a), (QStringList{"身份", "改于", "版本"}));
        const CopySnapshot sa = snapshot(a);
        QCOMPARE(sa.shown, (QStringList{"丙|三改|生活|0", "甲|一改|工作|0"}));
        QCOMPARE(snapshot(b).memos, sa.memos);
        QCOMPARE(snapshot(b).versions, sa.versions);
        QVERIFY(merge(a, b).nothing());
        QVERIFY(merge(b, a).nothing());
    }

    // The one line the window and the command line show of what came in.
    void summary_data()
    {
        QTest::addColumn<QList<int>>("counts"); // added, changed, deleted, on both, groups, versions
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0, 0} << "另一份数据文件中没有这里没有的修改";
        // The total is 2 added, 1 changed and 1 changed on both, 4 in all; the brackets break down
        // just the first two. The 3 versions go unmentioned, as they are when memos or groups came
        // in.
        QTest::newRow("memos")
            << QList<int>{2, 1, 0, 1, 0, 3}
            << "已合并另一份数据文件的修改：4 条备忘（新增 2 条，修改 1 条），其中 1 条两边都改过";
        QTest::newRow("on both only")
            << QList<int>{0, 0, 0, 1, 0, 1} << "已合并另一份数据文件的修改：1 条备忘，其中 1 条两边都改过";
        QTest::newRow("a group") << QList<int>{0, 0, 1, 0, 1, 1}
                                 << "已合并另一份数据文件的修改：1 条备忘（删除 1 条），1 个分组";
        // Versions get a line of their own when nothing else came in, so the merge is not reported
        // as having brought nothing.
        QTest::newRow("versions only")
            << QList<int>{0, 0, 0, 0, 0, 2} << "已合并另一份数据文件的修改：较早的版本 2 个";
    }
    void summary()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QString, line);
        MemoMerge::Result result;
        result.memosAdded = counts[0];
        result.memosChanged = counts[1];
        result.memosDeleted = counts[2];
        result.memosChangedOnBoth = counts[3];
        result.groupsAdded = counts[4];
        result.versionsAdded = counts[5];
        QCOMPARE(result.summary(), line);
    }

    // A copy that would run code, or is no data file, is refused before this file is written.
    void refusedCopies_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // A view under the table's name answers queries with SQL of the file's own making, so the
        // merge insists on an ordinary table.
        QTest::newRow("a view for the memos")
            << "DROP TABLE \"Quorrin\"; CREATE VIEW \"Quorrin\" AS SELECT 1 AS \"日期\";"
            << "无法打开数据文件：其中的“Quorrin”不是一张普通的表";
        QTest::newRow("no memo table") << "DROP TABLE \"Quorrin\";"
                                       << "无法合并：文件里没有表“Quorrin”";
    }
    void wrongKeyOrSameFile_data()
    {
        QTest::addColumn<bool>("sameFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("another key") << false << "无法合并：要合并进来的文件打不开：密码不对";
        // The key given for this row is the right one, so the refusal can come only from the file
        // being the same.
        QTest::newRow("the file itself") << true << "无法合并：要合并进来的文件就是正在使用的数据文件";
    }
    void wrongKeyOrSameFile()
    {
        QFETCH(bool, sameFile);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString origin = ancestor(dir, true);
        const QString a = copyOf(dir, origin, "a.dat");
        const QByteArray before = fileBytes(origin);
        const QString error = errorOf([&] {
            Database db(origin, key());
            // The file merged into is opened with its own key in both rows, so a complaint about
            // the key concerns the other file.
            MemoMerge(db).from(sameFile ? origin : a,
                               sameFile ? FileKey(key()) : FileKey::forPassword("别的"));
        });
        // Compares just the beginning, so the message may go on with further detail.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(fileBytes(origin), before);
    }

    void refusedCopies()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString origin = ancestor(dir, true);
        const QString a = copyOf(dir, origin, "a.dat");
        // Alters the copy and not the ancestor; aBytes is read afterwards, so the check at the end
        // compares with the altered copy.
        Database(a, key()).exec(sql.toUtf8().constData());
        const QByteArray aBytes = fileBytes(a);
        const QByteArray before = fileBytes(origin);
        const QString error = errorOf([&] { merge(origin, a); });
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(fileBytes(origin), before);
        QCOMPARE(fileBytes(a), aBytes);
    }
};

QTEST_MAIN(tst_memomerge)
#include "tst_memomerge.moc"
