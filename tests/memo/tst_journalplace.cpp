#include "Compactor.h"
#include "DataFixture.h"
#include "JournalPlace.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace fixture;

// The rollback journal of a data file lives in this computer's folder of journals, named and
// stamped by the file's identity, never beside the file where a sync engine would copy it to
// another computer: a write killed mid-transaction (a real process, SIGKILL) is rolled back into
// its own file and into nothing else, whatever a sync engine lays beside a diverged copy or renames
// over the path. A journal left beside a file by a version from before the folder is rolled back
// once. Another computer's temporary files beside the data file are left alone.
class tst_journalplace : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_state;

    // A folder of journals made from now on, as on a computer where this version starts for the
    // first time.
    void freshStateFolder()
    {
        m_state = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    }

    // Starts the journal writer on path and kills it with SIGKILL once the transaction has written
    // some of the file's pages.
    static void killWriterOn(const QString& path, const char* mode)
    {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(JOURNAL_WRITER), {path, QString::fromLatin1(mode)});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        while (!writer.canReadLine())
            QVERIFY2(writer.waitForReadyRead(60000), "the writer wrote nothing");
        QCOMPARE(writer.readLine(), QByteArray("written\n"));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The memos' titles, read by a fresh open as the program opens the file, which is checked whole.
    static QStringList titlesIn(const QString& path)
    {
        Database db(path, key());
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        if (!check.step() || check.columnText(0) != QStringLiteral("ok"))
            return {QStringLiteral("<damaged>")};
        QStringList titles;
        Statement read(db, QStringLiteral("SELECT \"标题\" FROM \"Quorrin\" ORDER BY rowid"));
        while (read.step())
            titles << read.columnText(0);
        return titles;
    }

    static void addMemo(const QString& path, const QString& title)
    {
        Database db(path, key());
        Statement add(db, QStringLiteral("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\") "
                                         "VALUES ('2024-01-01', ?, '', 1)"));
        add.bindText(1, title);
        add.run();
    }

    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static bool hot(const QString& journal)
    {
        const QByteArray head = bytesOf(journal).left(8);
        return !head.isEmpty() && head.count('\0') != head.size();
    }

private slots:
    void init() { freshStateFolder(); }

    // Nothing of the write lies beside the file; its journal, in the folder of journals, rolls it back
    // at the next open and goes.
    void killedWriteRollsBackFromTheFolder()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        addMemo(path, QStringLiteral("甲"));
        const qint64 size = QFileInfo(path).size();
        killWriterOn(path, "placed");
        QCOMPARE(filesIn(dir.path()), QStringList{"quorrin.dat"});
        QVERIFY(QFileInfo(path).size() > size);
        const QString journal = JournalPlace::journalPathFor(path);
        QVERIFY(journal.startsWith(JournalPlace::folder() + '/'));
        QVERIFY(hot(journal));
        QCOMPARE(QFileInfo(journal).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(JournalPlace::folder()).permissions() & 0x0077, QFileDevice::Permissions());

        QCOMPARE(titlesIn(path), QStringList{"甲"});
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(filesIn(dir.path()), QStringList{"quorrin.dat"});
    }

    // A hot journal of copy A, copied by a sync engine beside a diverged copy B (under the name a
    // journal had beside a file before the folder of journals) or found in the folder of journals
    // under B's name, is never rolled into B; A's own journal still rolls A back.
    void anotherCopysJournalIsNeverRolledIn_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("beside B, as B's journal was named before") << "beside";
        QTest::newRow("in the folder of journals, under B's name") << "folder";
    }
    void anotherCopysJournalIsNeverRolledIn()
    {
        QFETCH(QString, place);
        QTemporaryDir dir;
        const QString origin = freshFile(dir, QStringLiteral("origin.dat"));
        addMemo(origin, QStringLiteral("甲"));
        const QString a = dir.filePath(QStringLiteral("a/quorrin.dat"));
        const QString b = dir.filePath(QStringLiteral("b/quorrin.dat"));
        QVERIFY(QDir().mkpath(QFileInfo(a).path()) && QDir().mkpath(QFileInfo(b).path()));
        QVERIFY(QFile::copy(origin, a) && QFile::copy(origin, b));
        addMemo(b, QStringLiteral("乙"));
        killWriterOn(a, "placed");
        const QString aJournal = JournalPlace::journalPathFor(a);
        QVERIFY(hot(aJournal));

        const QString laid =
            place == "beside" ? b + QStringLiteral("-journal") : JournalPlace::journalPathFor(b);
        QVERIFY(QFile::copy(aJournal, laid));
        const QByteArray before = bytesOf(b);
        QCOMPARE(titlesIn(b), (QStringList{"甲", "乙"}));
        QCOMPARE(bytesOf(b), before);
        // B writes on as usual, under a journal of its own.
        addMemo(b, QStringLiteral("丙"));
        QCOMPARE(titlesIn(b), (QStringList{"甲", "乙", "丙"}));
        if (place == "beside") {
            // Someone else's file beside B: neither used nor removed (a removal would travel back).
            QCOMPARE(bytesOf(laid), bytesOf(aJournal));
        } else {
            QVERIFY(!QFile::exists(laid));
            QVERIFY(QFile::exists(laid + QStringLiteral(".unmatched")));
        }
        QCOMPARE(titlesIn(a), QStringList{"甲"});
        QVERIFY(!QFile::exists(aJournal));
    }

    // A sync engine renames a new copy over the path after the crash: it is another file, and the
    // old file's journal is not rolled into it.
    void fileRenamedOverThePathGetsNoJournal()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        addMemo(path, QStringLiteral("甲"));
        const QString arriving = dir.filePath(QStringLiteral(".syncthing.quorrin.dat.tmp"));
        QVERIFY(QFile::copy(path, arriving));
        addMemo(arriving, QStringLiteral("乙"));
        killWriterOn(path, "placed");
        const QString journal = JournalPlace::journalPathFor(path);
        QVERIFY(hot(journal));
        QVERIFY(::rename(QFile::encodeName(arriving).constData(), QFile::encodeName(path).constData()) == 0);

        const QByteArray before = bytesOf(path);
        QCOMPARE(titlesIn(path), (QStringList{"甲", "乙"}));
        QCOMPARE(bytesOf(path), before);
        QVERIFY(JournalPlace::journalPathFor(path) != journal);
        QVERIFY(hot(journal));
    }

    // A write of a version from before the folder of journals, killed: its journal beside the file
    // is taken in by the first open of this version and rolled back once, never again after later
    // writes.
    void journalFromBeforeIsRolledBackOnce()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        addMemo(path, QStringLiteral("甲"));
        const qint64 size = QFileInfo(path).size();
        killWriterOn(path, "beside");
        QVERIFY(hot(path + QStringLiteral("-journal")));
        QVERIFY(QFileInfo(path).size() > size);
        // This version starts for the first time on this computer.
        freshStateFolder();

        QCOMPARE(titlesIn(path), QStringList{"甲"});
        QCOMPARE(filesIn(dir.path()), QStringList{"quorrin.dat"});
        QVERIFY(!QFile::exists(JournalPlace::journalPathFor(path)));
        addMemo(path, QStringLiteral("乙"));
        QCOMPARE(titlesIn(path), (QStringList{"甲", "乙"}));
    }

    // Another computer's compaction copy beside the data file, and one of this computer's, each
    // with its journal as an older version named it: the compaction removes only its own.
    void anotherComputersCopyStays()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        addMemo(path, QStringLiteral("甲"));
        const QString other =
            dir.filePath(QStringLiteral(".quorrin.dat.0123456789abcdef0123456789abcdef.da_"));
        const QString own = Compactor::temporaryPathFor(path);
        QVERIFY(own != other && QFileInfo(own).fileName().startsWith('.'));
        for (const QString& name : {other, own}) {
            QFile copy(name);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write("half made");
        }
        Compactor(path, FileKey(key())).run();
        QCOMPARE(filesIn(dir.path()), (QStringList{QFileInfo(other).fileName(), "quorrin.dat"}));
        QCOMPARE(bytesOf(other), QByteArray("half made"));
        QCOMPARE(titlesIn(path), QStringList{"甲"});
    }
};

QTEST_GUILESS_MAIN(tst_journalplace)
#include "tst_journalplace.moc"
