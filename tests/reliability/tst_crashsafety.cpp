#include "BackupCopy.h"
#include "BackupFolder.h"
#include "Compactor.h"
#include "ComputerId.h"
#include "CrashSteps.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "FileCheck.h"
#include "JournalPlace.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <random>
#include <sys/stat.h>

using namespace CrashSteps;

namespace {

// The one file that may lie beside the data file after a kill, and is never read as data: the copy
// of a compaction cut short (the next compaction removes it). The rollback journal of a write cut
// short is never beside the file but in this computer's folder of journals (the next open rolls it
// back and removes it; one still blank is ignored).
QString leftoverCopyName(const QString& path)
{
    return QFileInfo(Compactor::temporaryPathFor(path)).fileName();
}

// What the kills so far have shown of the backups' folder.
struct BackupsSeen {
    QHash<QString, QPair<QByteArray, bool>> keys; // name -> (the file's identity, locked with kPassword)
    int ahead = 0;                                // backups dated ahead, in 2038
    QDateTime newestReal;                         // the newest backup dated on the real day
    int made = 0;                                 // backup steps committed
    bool locked = false;                          // the writer's file locked, step by step
    // A lock cut short after the file's rename: backups from before it may still open with the
    // built-in key until the next lock is committed.
    bool lockCut = false;
    int checked = 0;  // backups opened and checked
    int leftover = 0; // hidden copies found after a kill, each of a backup or a change of key cut short
};

} // namespace

// Kills a writer (crash_writer) with SIGKILL at random moments, hundreds of times, and after each
// kill opens the file as the program does: it opens with the key, passes the integrity check, and
// holds every step reported committed, the step in flight either entirely or not at all. Some
// kills land in a compaction; a copy it leaves behind is never taken for the data file, which the
// real start-up and the window's "压缩" show on the folder with the copy in it.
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
        Memos trashed; // the memos deleted, as the trash must hold them
        FileContents initial = FileCheck(path).contents();
        QCOMPARE(initial.integrity, QStringLiteral("ok"));

        int stepsVerified = 0, cutInFlight = 0, inFlightKept = 0, hotJournals = 0, cutCompactions = 0,
            leftoverCopies = 0, plantedCopies = 0, cutRekeys = 0, lockedFound = 0;
        bool lastLocked = false;
        BackupsSeen backups;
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
            const unsigned moment = random() % 8;
            if (moment != 0)
                while (!writer.canReadLine())
                    QVERIFY2(writer.waitForReadyRead(10000), "the writer did not get ready");
            // A change of the key derives keys at a high cost and takes far longer than the other
            // steps: one kill in eight waits for one to begin and lands in it or, half of them,
            // just after it ends, however long the derivation takes on this build. A file found
            // locked with the password is unlocked by the next writer that gets ready, so that it
            // is not locked for long: a locked file's every open derives two keys.
            if (moment == 1 || (lastLocked && moment != 0)) {
                while (!writer.peek(1 << 20).contains("begin rekey"))
                    QVERIFY2(writer.waitForReadyRead(10000), "the writer changed no key");
                const bool toItsEnd = moment != 1 || random() % 2 == 0;
                if (!toItsEnd) {
                    QThread::usleep(random() % 600000);
                } else {
                    const auto rekeyDone = [&writer] {
                        const QByteArray said = writer.peek(1 << 20);
                        return said.indexOf("done", said.indexOf("begin rekey")) >= 0;
                    };
                    while (!rekeyDone())
                        QVERIFY2(writer.waitForReadyRead(10000), "the change of the key did not end");
                    QThread::usleep(random() % 20000);
                }
            } else {
                QThread::usleep(random() % 20000);
            }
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
                    backups.made += int(inFlight->kind == QLatin1String("backup"));
                    if (inFlight->kind == QLatin1String("rekey")) {
                        backups.locked = !backups.locked;
                        backups.lockCut = backups.lockCut && !backups.locked;
                    }
                    trash(trashed, memos, *inFlight);
                    kindNamed(inFlight->kind)->apply(memos, *inFlight);
                    inFlight.reset();
                    ++stepsVerified;
                } else {
                    QFAIL(qPrintable("the writer reported: " + QString::fromUtf8(line)));
                }
            }
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            QStringList names = QDir(file.dir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            names.removeOne(QStringLiteral("quorrin.dat"));
            for (const QString& name : names)
                QVERIFY2(name == leftoverCopyName(path), qPrintable("unexpected file " + name));
            hotJournals += int(liveJournal(path));

            // The file opens with the built-in key or the password, and its digest is the one of
            // the key it opened with.
            bool locked = false;
            const FileCheck check = FileCheck::withEither(path, kPassword, &locked);
            const FileContents contents = check.contents();
            lockedFound += int(locked);
            lastLocked = locked;
            const bool rekeyCut = inFlight && inFlight->kind == QLatin1String("rekey");
            if (rekeyCut && locked && !backups.locked)
                backups.lockCut = true;
            backups.locked = locked;
            checkBackups(path, backups, locked && !rekeyCut);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(contents.integrity == QStringLiteral("ok"), qPrintable(contents.integrity));
            QCOMPARE(withoutDigest(contents), withoutDigest(initial));
            QCOMPARE(contents.tables[DataFile::accountTable].value(0).value(2).toString(),
                     passwordDigest(locked ? kPassword : QString()));
            QCOMPARE(contents.tables[DataFile::settingsTable], initial.tables[DataFile::settingsTable]);
            QCOMPARE(contents.tables[DataFile::groupTable], initial.tables[DataFile::groupTable]);
            const Memos found = memosIn(contents.tables.value(DataFile::memoTable));
            if (inFlight) {
                ++cutInFlight;
                cutCompactions += int(inFlight->kind == QLatin1String("compact"));
                cutRekeys += int(inFlight->kind == QLatin1String("rekey"));
                Memos after = memos;
                kindNamed(inFlight->kind)->apply(after, *inFlight);
                if (found == after && found != memos) {
                    trash(trashed, memos, *inFlight);
                    memos = after;
                    ++inFlightKept;
                }
            }
            if (found != memos)
                QFAIL(qPrintable(QStringLiteral("after kill %1 the file holds %2, expected %3")
                                     .arg(kill)
                                     .arg(describe(found), describe(memos))));
            // A deleted memo is in the trash exactly when it has left the memos: never lost, never
            // in both.
            const Memos inTrash = memosIn(check.tableRows(kTrashTable));
            if (inTrash != trashed)
                QFAIL(qPrintable(QStringLiteral("after kill %1 the trash holds %2, expected %3")
                                     .arg(kill)
                                     .arg(describe(inTrash), describe(trashed))));
            const QString history = historyFault(check);
            if (!history.isEmpty())
                QFAIL(qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(history)));
            // The open rolled back a journal that held a write cut short and removed it. One the
            // writer was killed before it held anything (its header still blank) may stay; no
            // open ever reads it.
            QVERIFY2(!liveJournal(path), "a journal with a live header was left behind");

            if (QFile::exists(Compactor::temporaryPathFor(path))) {
                ++leftoverCopies;
                startsOnDataFile(file, memos, leftoverCopies % 2 == 0, plantedCopies);
                if (QTest::currentTestFailed())
                    return;
                // The window saved its settings on the way: they are what later kills keep.
                initial = FileCheck::withEither(path, kPassword).contents();
            }
        }
        qInfo("QUORRIN-FIGURE: crash safety: %d kills survived, %d committed steps verified, %d kills in "
              "the middle of a step (%d of them found committed, %d in a compaction, %d in a change of "
              "the key), %d files found locked with the password, %d hot journals rolled back, %d leftover "
              "compaction copies never read (%d of them holding a planted memo), %d backups made, %d "
              "checked and %d hidden copies of backups found, %.1f s",
              kills, stepsVerified, cutInFlight, inFlightKept, cutCompactions, cutRekeys, lockedFound,
              hotJournals, leftoverCopies, plantedCopies, backups.made, backups.checked, backups.leftover,
              clock.elapsed() / 1000.0);
        QVERIFY(stepsVerified > kills);
        // A run of the usual length also cuts compactions short and finds copies to plant in.
        if (kills >= 100) {
            QVERIFY(cutCompactions > 0);
            QVERIFY(cutRekeys > 0);
            QVERIFY(lockedFound > 0);
            QVERIFY(plantedCopies > 0);
            QVERIFY(backups.made > kBackupsAhead);
        }
    }

private:
    // After a kill, the backups' folder holds backups and at most the hidden copies a backup or a
    // change of key cut short leaves (the next writer removes them). Every backup is complete and
    // opens with the built-in key or the password; while the file is locked (and no lock is
    // unfinished) none opens with the built-in key. Rotation never removed one dated ahead, and
    // never the newest of the real day, which exists once more backups were made than fit ahead.
    static void checkBackups(const QString& path, BackupsSeen& seen, bool lockedFully)
    {
        const BackupFolder folder(path);
        const QList<BackupFolder::Backup> list = folder.list();
        QStringList names;
        for (const BackupFolder::Backup& backup : list)
            names << QFileInfo(backup.path).fileName();
        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : files)
            seen.leftover += int(!names.contains(name));
        for (const QString& name : files)
            QVERIFY2(names.contains(name) ||
                         (name.startsWith('.') && name.endsWith(ComputerId::get() + QStringLiteral(".part"))),
                     qPrintable("unexpected file in the backups' folder: " + name));
        int ahead = 0;
        QDateTime newestReal;
        for (const BackupFolder::Backup& backup : list) {
            const QString name = QFileInfo(backup.path).fileName();
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(backup.path).constData(), &st) == 0);
            const QByteArray identity = QByteArray::number(qulonglong(st.st_ino)) + ' ' +
                                        QByteArray::number(qlonglong(st.st_size)) + ' ' +
                                        QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                                        QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
            if (seen.keys.value(name).first != identity) {
                bool locked = false;
                try {
                    BackupCopy::check(backup.path, FileKey::builtIn());
                } catch (const DataError&) {
                    locked = true;
                    try {
                        BackupCopy::check(backup.path, FileKey::forPassword(kPassword));
                    } catch (const DataError& e) {
                        QFAIL(qPrintable("the backup " + name + " opens with neither key: " + e.what()));
                    }
                }
                seen.keys.insert(name, {identity, locked});
                ++seen.checked;
            }
            if (lockedFully && !seen.lockCut)
                QVERIFY2(seen.keys.value(name).second, qPrintable("the file is locked, but its backup " +
                                                                  name + " opens with the built-in key"));
            if (backup.taken.date().year() == 2038)
                ++ahead;
            else if (!newestReal.isValid())
                newestReal = backup.taken;
        }
        for (auto it = seen.keys.begin(); it != seen.keys.end();)
            it = names.contains(it.key()) ? std::next(it) : seen.keys.erase(it);
        QVERIFY2(ahead >= seen.ahead, "rotation removed a backup dated ahead");
        if (seen.newestReal.isValid())
            QVERIFY2(newestReal.isValid() && newestReal >= seen.newestReal,
                     "rotation removed the newest backup");
        if (seen.made > kBackupsAhead)
            QVERIFY2(newestReal.isValid(), "no backup of the real day is left");
        seen.ahead = ahead;
        seen.newestReal = newestReal;
    }

    // A compaction's copy lies beside the data file. It is made to differ from the data: a memo is
    // planted in it where it opens with its memo table, and otherwise, every other time, it is
    // replaced by a complete data file holding only that memo, as a compaction killed between its
    // export and its rename would leave it (the export is one transaction, so a copy cut short
    // rolls back to empty). Then the program starts on the folder and must show the committed
    // memos, and its "压缩" must remove the copy and keep those memos. Counts the planted copies.
    static void startsOnDataFile(const TestDataFile& file, const Memos& committed, bool replace, int& planted)
    {
        const QString copy = Compactor::temporaryPathFor(file.dataPath());
        const QByteArray key(kDataFileKey);
        const auto plant = [&] {
            Database(copy, key).exec("INSERT INTO \"Quorrin\" (\"标题\", \"内容\", \"分组\") "
                                     "VALUES ('planted', 'planted', 1)");
            ++planted;
        };
        try {
            plant();
        } catch (const DataError&) {
            if (replace) {
                QVERIFY(QFile::remove(copy));
                QFile::remove(copy + QStringLiteral("-journal"));
                DataFile::createFresh(copy, key, QStringLiteral("Quorrin"), QString());
                plant();
            }
        }
        QVERIFY(QFile::exists(copy));

        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        if (!Form_qrn->isVisible()) {
            // The file is locked with the password: the login asks for it.
            QVERIFY(Form_dl && Form_dl->Edit_yhm->text().isEmpty());
            Form_dl->Edit_mm->setText(kPassword);
            Form_dl->Button_dl->click();
            QVERIFY(Form_qrn->isVisible());
        }
        const auto shown = [] {
            TableView& view = *Form_qrn->ADOTable_qrn;
            QList<QVariantList> rows;
            for (int row = 0; row < view.recordCount(); ++row)
                rows << QVariantList{
                    {}, {}, view.valueAt(row, 1).toString(), view.valueAt(row, 2).toString()};
            return memosIn(rows);
        };
        const Memos atStart = shown();
        Form_qrn->Button_ys->click();
        const Memos afterCompaction = shown();
        delete Form_qrn;
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
        QCOMPARE(describe(atStart), describe(committed));
        QCOMPARE(describe(afterCompaction), describe(committed));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(copy + QStringLiteral("-journal")));
        const FileContents contents = FileCheck::withEither(file.dataPath(), kPassword).contents();
        QCOMPARE(contents.integrity, QStringLiteral("ok"));
        QCOMPARE(describe(memosIn(contents.tables.value(DataFile::memoTable))), describe(committed));
    }

    // The tables that no step changes, with the account's digest (which a change of the key
    // changes) left out.
    static FileContents withoutDigest(FileContents contents)
    {
        contents.tables.remove(DataFile::memoTable);
        for (QVariantList& row : contents.tables[DataFile::accountTable])
            row.removeAt(2);
        contents.integrity.clear();
        return contents;
    }

    // A delete committed: the memo as it was goes into the trash.
    static void trash(Memos& trashed, const Memos& memos, const Step& step)
    {
        if (step.kind == QLatin1String("delete"))
            trashed[step.title] = memos.value(step.title);
    }

    // A rollback journal of the file whose header is not blank: the next open must roll it back.
    static bool liveJournal(const QString& path)
    {
        QFile journal(JournalPlace::journalPathFor(path));
        if (!journal.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = journal.read(8);
        return head.count('\0') != head.size();
    }

    // The memos of rows as FileContents reads them (rowid, date, title, content, ...) as
    // title -> tag; a content that no tag gives shows as "torn".
    // The memos' identities and versions as a kill may leave them: no two memos share an identity,
    // a memo with one has a current version too, and every memo in the trash that had one left a
    // deletion mark beside its kept version. Empty when all holds.
    static QString historyFault(const FileCheck& check)
    {
        QSet<QString> identities;
        for (const QVariantList& row : check.identityRows(DataFile::memoTable)) {
            const QString identity = row.value(0).toString();
            if (identity.isEmpty())
                continue;
            if (row.value(1).toString().isEmpty())
                return QStringLiteral("memo %1 has no current version").arg(identity);
            if (identities.contains(identity))
                return QStringLiteral("two memos are %1").arg(identity);
            identities.insert(identity);
        }
        QSet<QString> marked;
        QSet<QString> kept;
        for (const QVariantList& row : check.tableRows(QStringLiteral("版本")))
            (row.value(9).toInt() == 1 ? marked : kept).insert(row.value(1).toString());
        for (const QVariantList& row : check.identityRows(kTrashTable)) {
            const QString identity = row.value(0).toString();
            if (!identity.isEmpty() && (!marked.contains(identity) || !kept.contains(identity)))
                return QStringLiteral("the trash holds %1 without its deletion mark").arg(identity);
        }
        return {};
    }

    static Memos memosIn(const QList<QVariantList>& rows)
    {
        Memos result;
        for (const QVariantList& row : rows) {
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
