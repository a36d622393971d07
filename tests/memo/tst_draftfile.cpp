// Draft files: a memo change the data file could not take, kept encrypted in a file of its own in
// the user's data folder, found again by the data file's path, and never offered half-built.

#include "ComputerId.h"
#include "Database.h"
#include "DraftFile.h"
#include "FileKey.h"
#include "Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FileKey)

namespace {

DraftStore::Draft draftOf(const QString& content)
{
    DraftStore::Draft draft;
    draft.memo = 7;
    draft.date = FieldValue::fromString(QStringLiteral("2024-05-01"));
    draft.title = FieldValue::fromString(QStringLiteral("标题"));
    draft.content = FieldValue::fromString(content);
    draft.group = FieldValue::fromInt(2);
    return draft;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DraftFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_userData;
    QTemporaryDir m_data;
    QString dataPath() const { return m_data.filePath(QStringLiteral("quorrin.dat")); }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_userData.path()));
    }
    void cleanup() { QDir(DraftFile::folder()).removeRecursively(); }

    void keptEncryptedAndReadBack_data()
    {
        QTest::addColumn<FileKey>("key");
        QTest::newRow("built-in key") << FileKey::builtIn();
        QTest::newRow("password") << FileKey::forPassword(QStringLiteral("口令"));
    }
    void keptEncryptedAndReadBack()
    {
        QFETCH(FileKey, key);
        const QString content = QStringLiteral("只在草稿里的字 only-in-the-draft");
        const QString path = DraftFile::keep(dataPath(), key, draftOf(content));
        QCOMPARE(QFileInfo(path).absolutePath(), DraftFile::folder());
        QCOMPARE(DraftFile::keptFor(dataPath()), QStringList{path});
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!bytesOf(path).contains(content.toUtf8()));

        const std::optional<DraftStore::Draft> back = DraftFile::read(path, key);
        QVERIFY(back);
        QCOMPARE(back->memo, qint64(7));
        QCOMPARE(back->title.toString(), QStringLiteral("标题"));
        QCOMPARE(back->content.toString(), content);
        QCOMPARE(back->group.toInt(), qint64(2));
        // Another key does not open it: it waits for the file that has its key.
        QVERIFY(!DraftFile::read(path, FileKey::forPassword(QStringLiteral("别的"))));

        DraftFile::remove(path);
        QCOMPARE(DraftFile::keptFor(dataPath()), QStringList());
        DraftFile::remove(path); // already gone: no error
    }

    // Each data file finds its own drafts, oldest first, the same through a symlink to it.
    void keptForItsDataFileOnly()
    {
        const QString first = DraftFile::keep(dataPath(), FileKey::builtIn(), draftOf(QStringLiteral("一")));
        const QString second = DraftFile::keep(dataPath(), FileKey::builtIn(), draftOf(QStringLiteral("二")));
        const QString elsewhere = m_data.filePath(QStringLiteral("other.dat"));
        const QString another = DraftFile::keep(elsewhere, FileKey::builtIn(), draftOf(QStringLiteral("三")));
        QCOMPARE(DraftFile::keptFor(dataPath()), (QStringList{first, second}));
        QCOMPARE(DraftFile::keptFor(elsewhere), QStringList{another});
        QFile data(dataPath());
        QVERIFY(data.open(QIODevice::WriteOnly));
        QTemporaryDir links;
        const QString link = links.filePath(QStringLiteral("link.dat"));
        QVERIFY(QFile::link(dataPath(), link));
        QCOMPARE(DraftFile::keptFor(link), (QStringList{first, second}));
    }

    // A draft file a kill left half-built is never offered, and the next keep removes it.
    void draftsOfOtherComputersLeftAlone_data();
    void draftsOfOtherComputersLeftAlone();
    void halfBuiltNeverOffered()
    {
        const QString kept = DraftFile::keep(dataPath(), FileKey::builtIn(), draftOf(QStringLiteral("一")));
        const QString name = QFileInfo(kept).fileName();
        const QString half =
            QDir(DraftFile::folder()).filePath(name.left(33) + "20240101-000000000.dat.part");
        QFile file(half);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(kept).left(1024));
        file.close();
        QCOMPARE(DraftFile::keptFor(dataPath()), QStringList{kept});
        const QString next = DraftFile::keep(dataPath(), FileKey::builtIn(), draftOf(QStringLiteral("二")));
        QVERIFY(!QFile::exists(half));
        QCOMPARE(DraftFile::keptFor(dataPath()), (QStringList{kept, next}));
        QCOMPARE(QDir(DraftFile::folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

void DraftFileTest::draftsOfOtherComputersLeftAlone_data()
{
    QTest::addColumn<bool>("oldTable");
    QTest::newRow("table with computers") << false;
    QTest::newRow("table from before") << true;
}

// A data file synced from another computer may bring that computer's draft: this computer neither
// offers it nor removes or replaces it; a draft of a table from before is this computer's own.
void DraftFileTest::draftsOfOtherComputersLeftAlone()
{
    QFETCH(bool, oldTable);
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("d.dat")), FileKey::builtIn(), Database::Mode::Create);
    if (oldTable) {
        db.exec("CREATE TABLE \"草稿\" (\"memo\" INTEGER, \"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, "
                "\"分组\" INTEGER)");
        db.exec("INSERT INTO \"草稿\" VALUES (3, '2024-05-01', '旧', '旧的草稿', 1)");
        QCOMPARE(DraftStore(db).load()->content.toString(), QStringLiteral("旧的草稿"));
    }
    DraftStore(db).save(draftOf(QStringLiteral("这台电脑的")));
    Statement other(
        db, QStringLiteral("INSERT INTO \"草稿\" VALUES (5, '2024-05-02', '那边', '那台电脑的', 1, ?1)"));
    other.bindText(1, QStringLiteral("0123456789abcdef0123456789abcdef"));
    other.run();
    QCOMPARE(DraftStore(db).load()->content.toString(), QStringLiteral("这台电脑的"));
    DraftStore(db).save(draftOf(QStringLiteral("又改了")));
    QCOMPARE(DraftStore(db).load()->content.toString(), QStringLiteral("又改了"));
    DraftStore(db).clear();
    QVERIFY(!DraftStore(db).load());
    Statement left(db, QStringLiteral("SELECT \"内容\", \"电脑\" FROM \"草稿\""));
    QVERIFY(left.step());
    QCOMPARE(left.columnText(0), QStringLiteral("那台电脑的"));
    QVERIFY(left.columnText(1) != ComputerId::get());
    QVERIFY(!left.step());
}

QTEST_GUILESS_MAIN(DraftFileTest)
#include "tst_draftfile.moc"
