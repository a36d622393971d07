#include "CrashSteps.h"
#include "DataFile.h"
#include "FileCheck.h"
#include "TestDataFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <random>

using namespace CrashSteps;

namespace {

// Files that may lie beside the data file after a kill, none of which may ever be read as data:
// the rollback journal of a write cut short (the next open rolls it back and removes it; one still
// blank is ignored).
const QStringList kLeftovers = {QStringLiteral("quorrin.dat-journal")};

} // namespace

// Kills a writer (crash_writer) with SIGKILL at random moments, hundreds of times, and after each
// kill opens the file as the program does: it opens with the key, passes the integrity check, and
// holds every step reported committed, the step in flight either entirely or not at all.
class tst_crashsafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test is about the writer dying, not the machine: what the writer has written
        // outlives it in the page cache either way. A file in memory makes syncs cost nothing, so
        // the writer gets through many more steps between kills.
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }

    void killedAtRandomMoments()
    {
        const unsigned seed = qEnvironmentVariableIsSet("QUORRIN_CRASH_SEED")
                                  ? qEnvironmentVariableIntValue("QUORRIN_CRASH_SEED")
                                  : 20240501u;
        const int kills = qEnvironmentVariableIsSet("QUORRIN_CRASH_KILLS")
                              ? qEnvironmentVariableIntValue("QUORRIN_CRASH_KILLS")
                              : 200;
        std::mt19937 random(seed);
        qInfo("seed %u (QUORRIN_CRASH_SEED repeats a run), %d kills", seed, kills);

        TestDataFile file;
        const QString path = file.dataPath();
        Memos memos;
        const FileContents initial = FileCheck(path).contents();
        QCOMPARE(initial.integrity, QStringLiteral("ok"));

        int stepsVerified = 0, cutInFlight = 0, inFlightKept = 0, hotJournals = 0;
        QElapsedTimer clock;
        clock.start();
        for (int kill = 0; kill < kills; ++kill) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QStringLiteral(CRASH_WRITER),
                         {path, QString::number(random()), QString::number((kill + 1) * 100000)});
            QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
            // Most kills land while it writes; one in eight while it is still opening the file,
            // which may be rolling back the journal of the previous kill.
            if (random() % 8 != 0)
                while (!writer.canReadLine())
                    QVERIFY2(writer.waitForReadyRead(10000), "the writer did not get ready");
            QThread::usleep(random() % 20000);
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));

            // What it reported: steps done, and at most one begun and not done.
            std::optional<Step> inFlight;
            for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
                Step step;
                if (line.isEmpty() || line == "ready")
                    continue;
                if (parseBegin(line, step)) {
                    QVERIFY2(!inFlight, "a step began before the last one was done");
                    inFlight = step;
                } else if (line == "done") {
                    QVERIFY(inFlight);
                    kindNamed(inFlight->kind)->apply(memos, *inFlight);
                    inFlight.reset();
                    ++stepsVerified;
                } else {
                    QFAIL(qPrintable("the writer reported: " + QString::fromUtf8(line)));
                }
            }
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            QStringList names = QDir(file.dir()).entryList(QDir::Files);
            names.removeOne(QStringLiteral("quorrin.dat"));
            for (const QString& name : names)
                QVERIFY2(kLeftovers.contains(name), qPrintable("unexpected file " + name));
            hotJournals += int(liveJournal(path));

            const FileContents contents = FileCheck(path).contents();
            QVERIFY2(contents.integrity == QStringLiteral("ok"), qPrintable(contents.integrity));
            QCOMPARE(contents.tables[DataFile::accountTable], initial.tables[DataFile::accountTable]);
            QCOMPARE(contents.tables[DataFile::settingsTable], initial.tables[DataFile::settingsTable]);
            QCOMPARE(contents.tables[DataFile::groupTable], initial.tables[DataFile::groupTable]);
            const Memos found = memosIn(contents);
            if (inFlight) {
                ++cutInFlight;
                Memos after = memos;
                kindNamed(inFlight->kind)->apply(after, *inFlight);
                if (found == after && found != memos) {
                    memos = after;
                    ++inFlightKept;
                }
            }
            if (found != memos)
                QFAIL(qPrintable(QStringLiteral("after kill %1 the file holds %2, expected %3")
                                     .arg(kill)
                                     .arg(describe(found), describe(memos))));
            // The open rolled back a journal that held a write cut short and removed it. One the
            // writer was killed before it held anything (its header still blank) may stay; no
            // open ever reads it.
            QVERIFY2(!liveJournal(path), "a journal with a live header was left behind");
        }
        qInfo("QUORRIN-FIGURE: crash safety: %d kills survived, %d committed steps verified, %d kills in "
              "the middle of a step (%d of them found committed), %d hot journals rolled back, %.1f s",
              kills, stepsVerified, cutInFlight, inFlightKept, hotJournals, clock.elapsed() / 1000.0);
        QVERIFY(stepsVerified > kills);
    }

private:
    // A rollback journal beside the file whose header is not blank: the next open must roll it back.
    static bool liveJournal(const QString& path)
    {
        QFile journal(path + QStringLiteral("-journal"));
        if (!journal.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = journal.read(8);
        return head.count('\0') != head.size();
    }

    // The memos as title -> tag; a content that no tag gives shows as "torn".
    static Memos memosIn(const FileContents& contents)
    {
        Memos result;
        for (const QVariantList& row : contents.tables.value(DataFile::memoTable)) {
            const QString title = row.value(2).toString();
            const QByteArray content = row.value(3).toString().toUtf8();
            const QString tag = QString::fromUtf8(content.left(content.indexOf(' ')));
            result[title] = contentFor(tag) == content ? tag : QStringLiteral("torn");
        }
        return result;
    }

    static QString describe(const Memos& memos)
    {
        QStringList parts;
        for (auto it = memos.begin(); it != memos.end(); ++it)
            parts << it.key() + '=' + it.value();
        return parts.join(' ');
    }
};

QTEST_MAIN(tst_crashsafety)
#include "tst_crashsafety.moc"
