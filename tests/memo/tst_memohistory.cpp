#include "Compactor.h"
#include "DataFixture.h"
#include "KeptCopy.h"
#include "MemoHistory.h"
#include "MemoIdentity.h"
#include "MemoTrash.h"
#include "MemoVersions.h"
#include "Rekey.h"
#include "Transaction.h"

#include <QtTest>
#include <ctime>

using namespace fixture;

namespace {

const QString kComputer = QStringLiteral("0123456789abcdef0123456789abcdef");
const QDateTime kNow(QDate(2026, 12, 18), QTime(17, 48, 33), Qt::UTC);

// One memo's identity columns and fields as stored, by title.
struct Stored {
    QString identity;
    QString version;
    QString madeAt;
    QString computer;
    QString content;
};

QMap<QString, Stored> storedByTitle(const QString& path, const FileKey& fileKey = FileKey(key()))
{
    Database db(path, fileKey);
    Statement select(
        db,
        QStringLiteral("SELECT \"标题\", \"身份\", \"版本\", \"改于\", \"电脑\", \"内容\" FROM \"Quorrin\""));
    QMap<QString, Stored> memos;
    while (select.step())
        memos.insert(select.columnText(0), {select.columnText(1), select.columnText(2), select.columnText(3),
                                            select.columnText(4), select.columnText(5)});
    return memos;
}

QStringList versionRows(const QString& path)
{
    Database db(path, key());
    Statement select(
        db,
        QStringLiteral("SELECT \"标题\", \"内容\", \"删除\", \"改于\" IS NULL FROM \"版本\" ORDER BY rowid"));
    QStringList rows;
    while (select.step())
        rows << QStringList{select.columnText(0), select.columnText(1), select.columnText(2),
                            select.columnText(3)}
                    .join('|');
    return rows;
}

QStringList versionIds(const QString& path)
{
    Database db(path, key());
    Statement select(db, QStringLiteral("SELECT \"版本\" FROM \"版本\" ORDER BY rowid"));
    QStringList ids;
    while (select.step())
        ids << select.columnText(0);
    return ids;
}

bool hasIdentityColumns(const QString& path)
{
    Database db(path, key());
    return MemoIdentity::hasColumns(db, QStringLiteral("Quorrin"));
}

} // namespace

// Every memo's identity and versions: a file from elsewhere is given identities the first time a
// memo of it is written (never when it is only read), derived so that two copies of it agree;
// each change keeps the version it replaces; a delete keeps a mark; the identity goes through the
// trash, a compaction and a new key; and the keeping rule drops what it should at its boundaries.
class tst_memohistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The keeping rule's days are local ones.
        qputenv("TZ", "UTC");
        tzset();
    }

    void firstWriteIdentifiesTheFile()
    {
        MemoFile file({{"2024-05-01", "甲", "一", 1, false}, {"2024-05-02", "乙", "二", 1, false}});
        const QString copy = file.dir.filePath("copy.dat");
        QVERIFY(QFile::copy(file.path, copy));
        file.m_view.reset();
        file.connection.close();
        {
            // Read and searched only: nothing is added.
            KeptCopy reader(file.path, kNow);
            QCOMPARE(shownTitles(*reader.view), (QStringList{"甲", "乙"}));
            QCOMPARE(reader.view->writeStoredValues(reader.view->fieldIndex("筛选"),
                                                    {{0, FieldValue::fromBool(true)}}),
                     1);
        }
        QVERIFY(!hasIdentityColumns(file.path));
        {
            KeptCopy here(file.path, kNow);
            here.post("乙", "内容", "二，改过");
        }
        {
            KeptCopy there(copy, kNow);
            there.post("甲", "内容", "一，在另一台电脑上改过");
        }
        // A memo is given its ids when it is first changed; the rest get theirs before a rewrite.
        QCOMPARE(storedByTitle(file.path)["甲"].identity, QString());
        for (const QString& path : {file.path, copy})
            Compactor(path, FileKey(key())).run();
        const QMap<QString, Stored> mine = storedByTitle(file.path);
        const QMap<QString, Stored> theirs = storedByTitle(copy);
        // The two copies agree on who is who, and on the version neither changed.
        for (const char* title : {"甲", "乙"}) {
            QCOMPARE(mine[title].identity.size(), 32);
            QCOMPARE(mine[title].identity, theirs[title].identity);
        }
        QVERIFY(mine["甲"].identity != mine["乙"].identity);
        // Each side kept, as the version its change replaced, the version the other side still has.
        QCOMPARE(versionIds(copy), QStringList{mine["甲"].version});
        QCOMPARE(versionIds(file.path), QStringList{theirs["乙"].version});
        QVERIFY(mine["乙"].version != theirs["乙"].version);
        // The changed memo carries this computer and the time; the other is of unknown origin.
        QCOMPARE(mine["乙"].computer, kComputer);
        QCOMPARE(mine["乙"].madeAt, QStringLiteral("2026-12-18T17:48:33.000Z"));
        QCOMPARE(mine["甲"].madeAt, QString());
        QCOMPARE(versionRows(file.path), QStringList{"乙|二|0|1"});
    }

    // A rewrite numbers the rows anew: the ids a memo is owed are still those of its old number,
    // so a copy that deleted a memo before it and compacted agrees with one that did neither.
    void identitiesSurviveRenumbering()
    {
        MemoFile file({{"2024-05-01", "甲", "一", 1, false},
                       {"2024-05-02", "乙", "二", 1, false},
                       {"2024-05-03", "丙", "三", 1, false}});
        file.m_view.reset();
        file.connection.close();
        const QString copy = file.dir.filePath("copy.dat");
        QVERIFY(QFile::copy(file.path, copy));
        {
            KeptCopy here(file.path, kNow);
            here.go("甲");
            here.view->deleteRecord();
        }
        Compactor(file.path, FileKey(key())).run();
        Compactor(copy, FileKey(key())).run();
        const QMap<QString, Stored> mine = storedByTitle(file.path);
        const QMap<QString, Stored> theirs = storedByTitle(copy);
        for (const char* title : {"乙", "丙"}) {
            QCOMPARE(mine[title].identity.size(), 32);
            QCOMPARE(mine[title].identity, theirs[title].identity);
            QCOMPARE(mine[title].version, theirs[title].version);
        }
    }

    // Only a real change of date, title, content or group is a version.
    void postsThatMakeVersions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("versions");
        QTest::newRow("content") << "内容"
                                 << "新的" << 1;
        QTest::newRow("title") << "标题"
                               << "丙" << 1;
        QTest::newRow("date") << "日期"
                              << "2024-06-01" << 1;
        QTest::newRow("group") << "分组"
                               << "2" << 1;
        QTest::newRow("the same content") << "内容"
                                          << "一" << 0;
        QTest::newRow("the mark only") << "筛选"
                                       << "1" << 0;
    }
    void postsThatMakeVersions()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, versions);
        MemoFile file({{"2024-05-01", "甲", "一", 1, false}});
        file.m_view.reset();
        file.connection.close();
        {
            KeptCopy kept(file.path, kNow);
            kept.post("甲", "内容", "起初");
            kept.now = kNow.addSecs(60);
            kept.post("甲", "内容", "一");
            kept.now = kNow.addSecs(120);
            kept.post("甲", field, value);
        }
        // The first two posts made two versions; the third makes one more only when it changes
        // what a version holds.
        QCOMPARE(versionRows(file.path).size(), 2 + versions);
    }

    void deleteAndTrashRoundTrip()
    {
        MemoFile file({{"2024-05-01", "甲", "一", 1, false}, {"2024-05-02", "乙", "二", 1, false}});
        file.m_view.reset();
        file.connection.close();
        KeptCopy kept(file.path, kNow);
        kept.view->setDeleteKeeper([](Database& db, qint64 memo) { MemoTrash::keep(db, memo, kNow); });
        kept.go("甲");
        kept.view->deleteRecord();
        const QString identity = [&] {
            Database db(file.path, key());
            Statement select(db, "SELECT \"身份\" FROM \"回收站\"");
            return select.step() ? select.columnText(0) : QString();
        }();
        QCOMPARE(identity.size(), 32);
        {
            Database db(file.path, key());
            const std::vector<MemoVersions::Version> versions = MemoVersions::of(db, identity);
            QCOMPARE(versions.size(), size_t(2));
            QVERIFY(versions[0].deletion);
            QCOMPARE(versions[0].madeAt, kNow);
            QCOMPARE(versions[1].content.toString(), QStringLiteral("一"));
        }
        kept.now = kNow.addDays(1);
        MemoTrash trash(kept.connection, kept.history.get());
        QCOMPARE(trash.restore({trash.entries().front().id}, 1).size(), size_t(1));
        const Stored back = storedByTitle(file.path)["甲"];
        QCOMPARE(back.identity, identity);
        QCOMPARE(back.madeAt, QStringLiteral("2026-12-19T17:48:33.000Z"));
        // Restored, the memo is a new version: a copy that saw the delete sees it changed after.
        Database db(file.path, key());
        for (const MemoVersions::Version& v : MemoVersions::of(db, identity))
            QVERIFY(v.id != back.version);
    }

    void newMemosAreNeverShared()
    {
        MemoFile file({});
        file.m_view.reset();
        file.connection.close();
        const QString copy = file.dir.filePath("copy.dat");
        QVERIFY(QFile::copy(file.path, copy));
        for (const QString& path : {file.path, copy}) {
            KeptCopy kept(path, kNow);
            kept.view->insert();
            kept.view->fieldByName("标题").setAsString("同名");
            kept.view->fieldByName("分组").setAsInteger(1);
            kept.view->post();
        }
        const Stored one = storedByTitle(file.path)["同名"];
        const Stored other = storedByTitle(copy)["同名"];
        QCOMPARE(one.identity.size(), 32);
        QVERIFY(one.identity != other.identity);
        QVERIFY(one.version != other.version);
        QCOMPARE(one.computer, kComputer);
    }

    // A compaction and a change of key keep every identity and version.
    void identityThroughRewrites()
    {
        MemoFile file({{"2024-05-01", "甲", "一", 1, false}, {"2024-05-02", "乙", "二", 1, false}});
        file.m_view.reset();
        file.connection.close();
        {
            KeptCopy kept(file.path, kNow);
            kept.post("甲", "内容", "一改");
        }
        // The first rewrite gives the memo not changed yet its ids; later ones keep them all.
        Compactor(file.path, FileKey(key())).run();
        const QMap<QString, Stored> before = storedByTitle(file.path);
        QCOMPARE(before["乙"].identity.size(), 32);
        const QStringList versionsBefore = versionRows(file.path);
        Compactor(file.path, FileKey(key())).run();
        QCOMPARE(storedByTitle(file.path)["甲"].identity, before["甲"].identity);
        QCOMPARE(storedByTitle(file.path)["乙"].version, before["乙"].version);
        QCOMPARE(versionRows(file.path), versionsBefore);
        const FileKey password = FileKey::forPassword("密码");
        Rekey(file.path, FileKey(key()), password, "digest").run();
        const QMap<QString, Stored> after = storedByTitle(file.path, password);
        for (const char* title : {"甲", "乙"}) {
            QCOMPARE(after[title].identity, before[title].identity);
            QCOMPARE(after[title].version, before[title].version);
        }
    }

    // Every version of the last 30 days stays; older, the newest of each day for a year.
    void keepingRule_data()
    {
        QTest::addColumn<QStringList>("times"); // of one memo's versions, as stored
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within 30 days, all")
            << QStringList{"2026-12-18T10:00:00.000Z", "2026-12-18T09:00:00.000Z", "2026-11-18T17:48:34.000Z"}
            << QStringList{"2026-12-18T10:00:00.000Z", "2026-12-18T09:00:00.000Z",
                           "2026-11-18T17:48:34.000Z"};
        QTest::newRow("older: the newest of the day")
            << QStringList{"2026-11-18T17:48:32.000Z", "2026-11-18T12:00:00.000Z", "2026-11-17T12:00:00.000Z"}
            << QStringList{"2026-11-18T17:48:32.000Z", "2026-11-17T12:00:00.000Z"};
        QTest::newRow("a year and no more")
            << QStringList{"2025-12-18T17:48:34.000Z", "2025-12-18T17:48:32.000Z", ""}
            << QStringList{"2025-12-18T17:48:34.000Z"};
    }
    void keepingRule()
    {
        QFETCH(QStringList, times);
        QFETCH(QStringList, kept);
        MemoFile file({{"2024-05-01", "甲", "一", 1, false}});
        file.m_view.reset();
        Database& db = file.connection.database();
        {
            Transaction transaction(db);
            MemoIdentity::ensure(db);
            Statement add(
                db, "INSERT INTO \"版本\" (\"身份\", \"版本\", \"改于\", \"删除\") VALUES ('m', ?1, ?2, 0)");
            for (const QString& time : times) {
                add.reset();
                add.bindText(1, MemoIdentity::newId());
                if (time.isEmpty())
                    add.bindNull(2);
                else
                    add.bindText(2, time);
                add.run();
            }
            QCOMPARE(MemoVersions::prune(db, kNow), int(times.size() - kept.size()));
            transaction.commit();
        }
        QStringList left;
        for (const MemoVersions::Version& v : MemoVersions::of(db, "m"))
            left << MemoIdentity::timeText(v.madeAt);
        QCOMPARE(left, kept);
    }
};

QTEST_MAIN(tst_memohistory)
#include "tst_memohistory.moc"
