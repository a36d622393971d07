/*
 * Drives the trash through a view's delete and through MemoTrash itself, then judges the result
 * from the file. A delete keeper set on the view copies the memo into the trash table while the
 * view deletes it; restore moves it back and returns row ids, which the view adopts. The helper
 * queries open the file anew by path, so they see what was committed and not what a view holds in
 * memory. The time is passed in, so ages can be worked out exactly.
 */
#include "DataFixture.h"
#include "MemoTrash.h"
#include "Transaction.h"

#include <QtTest>

using namespace fixture;

// The trash inside the data file: a delete keeps the memo there in its own transaction, restoring
// puts it back as it was, and purging drops what is older than the trash keeps.
class tst_memotrash : public QObject {
    Q_OBJECT

    static QList<QStringList> rows(const QString& path, const QString& sql)
    {
        // A separate connection for each query: a change still waiting in an uncommitted
        // transaction elsewhere would not show up here.
        Database db(path, key());
        Statement select(db, sql);
        QList<QStringList> result;
        while (select.step()) {
            QStringList row;
            // NULL gets a text of its own, as columnText alone might not tell it from an empty
            // string.
            for (int i = 0; i < select.columnCount(); ++i)
                row << (select.isNull(i) ? QStringLiteral("<null>") : select.columnText(i));
            result << row;
        }
        return result;
    }
    static QList<QStringList> memos(const QString& path)
    {
        return rows(path, "SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" ORDER BY rowid");
    }
    static QList<QStringList> trashed(const QString& path)
    {
        // Same columns in the same order as memos(), so rows from the two tables can be compared
        // directly. The table must exist, or the query fails; tests without a trash ask
        // sqlite_master instead.
        return rows(path, "SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"回收站\" ORDER BY rowid");
    }
    // A fixed moment, so stored times and the thirty-day limit do not depend on when the test
    // runs.
    static const inline QDateTime kNow{QDate(2024, 6, 1), QTime(12, 0)};

private slots:
    void deleteKeepsTheMemoInTheSameTransaction_data()
    {
        QTest::addColumn<bool>("keeperFails");
        QTest::newRow("kept") << false;
        QTest::newRow("keeping fails: the memo stays") << true;
    }
    void deleteKeepsTheMemoInTheSameTransaction()
    {
        QFETCH(bool, keeperFails);
        MemoFile file({{"2024-05-01", "甲", "第一行\n第二行", 1, false}, {"2024-05-02", "乙", "", 2, false}});
        // The keeper stores the memo first and throws afterwards. By then the trash table and its
        // row have been written, so the failing case tests that they are undone and not merely
        // that nothing was begun.
        file.view().setDeleteKeeper([&](Database& db, qint64 memo) {
            MemoTrash::keep(db, memo, kNow);
            if (keeperFails)
                throw DataError(QStringLiteral("disk full"));
        });
        const QList<QStringList> before = memos(file.path);
        if (keeperFails) {
            QCOMPARE(errorOf([&] { file.view().deleteRecord(); }), QStringLiteral("disk full"));
            // The file and the view are checked separately, since a view that dropped the row from
            // its list too early would disagree with an unchanged file.
            QCOMPARE(memos(file.path), before);
            QCOMPARE(shownTitles(file.view()), (QStringList{"甲", "乙"}));
            // Not even the trash's table was left behind.
            QVERIFY(rows(file.path, "SELECT name FROM sqlite_master WHERE name = '回收站'").isEmpty());
            return;
        }
        file.view().deleteRecord();
        // The view stands on the first memo, so that one is deleted: the file keeps the rest of
        // the earlier list, and the trash holds exactly its first row.
        QCOMPARE(memos(file.path), before.mid(1));
        QCOMPARE(trashed(file.path), before.mid(0, 1));
        QCOMPARE(rows(file.path, "SELECT \"删除时间\" FROM \"回收站\""),
                 QList<QStringList>{{"2024-06-01T12:00:00"}});
    }

    // A fresh file has the groups 0, 1 and 2, so 1 is a group that exists and 7 one that does not.
    // Of the three outcomes just the fallback into group 2 passes the view's filter, hence the
    // single true.
    void restorePutsTheMemoBack_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<std::optional<qint64>>("fallback");
        QTest::addColumn<qint64>("restoredInto");
        QTest::addColumn<bool>("shown"); // the view shows group 2
        QTest::newRow("its group exists") << qint64(1) << std::optional<qint64>(2) << qint64(1) << false;
        QTest::newRow("its group is gone: the fallback")
            << qint64(7) << std::optional<qint64>(2) << qint64(2) << true;
        QTest::newRow("gone, no fallback: its number")
            << qint64(7) << std::optional<qint64>() << qint64(7) << false;
    }
    void restorePutsTheMemoBack()
    {
        QFETCH(qint64, group);
        QFETCH(std::optional<qint64>, fallback);
        QFETCH(qint64, restoredInto);
        QFETCH(bool, shown);
        MemoFile file({{"2024-05-01", "甲", "第一行\n“引号”, 逗号", group, false},
                       {"2024-05-02", "乙", "x", 2, false}});
        file.view().setDeleteKeeper([](Database& db, qint64 memo) { MemoTrash::keep(db, memo, kNow); });
        file.view().deleteRecord();
        // Set before the restore, so adoptRows has to decide by the filter whether the returned
        // memo appears.
        file.view().setFilter(Filter::group(2));

        MemoTrash trash(file.connection);
        const std::optional<qint64> last = trash.newest();
        QVERIFY(last);
        QCOMPARE(trash.entries().size(), size_t(1));
        QCOMPARE(trash.entries()[0].deletedAt, kNow);
        const std::vector<qint64> restored = trash.restore({*last}, fallback);
        QCOMPARE(restored.size(), size_t(1));
        // The restored memo is last in rowid order, so it came back as a new row after 乙 and not
        // into its old place. Date, title and content, with line break and quotes, are unchanged.
        QCOMPARE(memos(file.path).last(),
                 (QStringList{"2024-05-01", "甲", "第一行\n“引号”, 逗号", QString::number(restoredInto)}));
        QVERIFY(trashed(file.path).isEmpty());
        QVERIFY(!trash.newest());

        // The result tells whether an adopted row passes the current filter; if so, the view also
        // moves to it.
        QCOMPARE(file.view().adoptRows(restored), shown);
        QCOMPARE(shownTitles(file.view()), shown ? (QStringList{"乙", "甲"}) : (QStringList{"乙"}));
        if (shown)
            QCOMPARE(title(file.view()), QStringLiteral("甲"));
        // Kept by the view all the same: a later filter finds it.
        file.view().setFilter(Filter::group(restoredInto));
        QVERIFY(shownTitles(file.view()).contains("甲"));
    }

    void cancelledRestoreWritesNothing()
    {
        MemoFile file({{"2024-05-01", "a", "1", 1, false},
                       {"2024-05-02", "b", "2", 1, false},
                       {"2024-05-03", "c", "3", 1, false}});
        file.view().setDeleteKeeper([](Database& db, qint64 memo) { MemoTrash::keep(db, memo, kNow); });
        // Deleting the current record three times empties the file, so a memo found there later
        // could come just from the restore.
        for (int i = 0; i < 3; ++i)
            file.view().deleteRecord();
        MemoTrash trash(file.connection);
        std::vector<qint64> ids;
        for (const MemoTrash::Entry& entry : trash.entries())
            ids.push_back(entry.id);
        const QList<QStringList> before = trashed(file.path);
        // The callback says stop once two of the three entries are reached, so work may already
        // have been done for earlier ones. A stopped restore returns no ids and a stopped remove
        // returns false, and both must roll back fully.
        QVERIFY(trash.restore(ids, std::nullopt, [](int done, int) { return done < 2; }).empty());
        QVERIFY(!trash.remove(ids, [](int done, int) { return done < 2; }));
        QVERIFY(memos(file.path).isEmpty());
        QCOMPARE(trashed(file.path), before);
    }

    void purgeDropsWhatIsOlderThanThirtyDays()
    {
        MemoFile file({});
        Database db(file.path, key());
        // Made by hand, because a trash table appears with the first kept memo and this file never
        // had one. It allows entries with chosen ages.
        db.exec("CREATE TABLE \"回收站\" (\"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, \"分组\" INTEGER, "
                "\"删除时间\" TEXT)");
        Statement insert(db, QStringLiteral("INSERT INTO \"回收站\" (\"标题\", \"删除时间\") VALUES (?, ?)"));
        // Thirty days before kNow is 2 May 2024, 12:00. The second entry lies at 11:59 that day
        // and goes; the third, on 3 May, stays.
        const QList<std::pair<QString, QDateTime>> entries = {
            {"31 days", kNow.addDays(-31)},
            {"30 days and a minute", kNow.addDays(-30).addSecs(-60)},
            {"29 days", kNow.addDays(-29)},
            {"today", kNow},
        };
        for (const auto& [title, time] : entries) {
            // SQLite refuses new values on a statement that has run until it is reset, and this
            // one is reused for the four entries.
            insert.reset();
            insert.bindText(1, title);
            insert.bindText(2, MemoTrash::timeText(time));
            insert.run();
        }
        // purge returns how many entries it dropped, here the first two.
        QCOMPARE(MemoTrash(file.connection).purge(kNow), 2);
        QCOMPARE(columnInFile(file.path, "回收站", "标题"), (QStringList{"29 days", "today"}));
    }

    // A data file has no trash table until something is kept, so reading, restoring and purging
    // must treat its absence as an empty trash and not as an error.
    void fileWithoutTrashWorks()
    {
        MemoFile file({{"2024-05-01", "a", "1", 1, false}});
        MemoTrash trash(file.connection);
        QVERIFY(trash.entries().empty());
        QVERIFY(!trash.newest());
        QVERIFY(trash.restore({1}, 1).empty());
        QCOMPARE(trash.purge(kNow), 0);
        // Reading an empty trash makes no table.
        QVERIFY(rows(file.path, "SELECT name FROM sqlite_master WHERE name = '回收站'").isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_memotrash)
#include "tst_memotrash.moc"
