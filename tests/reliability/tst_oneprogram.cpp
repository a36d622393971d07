#include "DataFileLock.h"
#include "DrivenProgram.h"
#include "FileIdentity.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// Every file in a folder (not below it) with its size, time of change and contents.
QStringList folderState(const QString& dir)
{
    QStringList state;
    for (const QFileInfo& info :
         QDir(dir).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        QFile file(info.filePath());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        state << QStringLiteral("%1 %2 %3 %4")
                     .arg(info.fileName())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    return state;
}

// The environment of a program whose runtime folder is folder (none: XDG_RUNTIME_DIR unset).
QProcessEnvironment withRuntimeFolder(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (folder.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    return environment;
}

// A later start of a real program, ended by itself within a bound or not at all: its exit status
// and what it said on standard error.
struct LaterStart {
    bool ended = false;
    int status = -1;
    QString err;
};

LaterStart startAgain(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, const QString& workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    LaterStart start;
    start.ended = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (start.ended)
        start.status = process.exitCode();
    start.err = QString::fromLocal8Bit(process.readAllStandardError());
    return start;
}

// Closes the main window as the user does; true when it closed and freed itself.
bool closeMain()
{
    QPointer<TForm_qrn> window = Form_qrn;
    const bool accepted = window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return accepted && !window;
}

void setMemos(const TestDataFile& file)
{
    file.setMemos({{"2024-05-01", "a", "first", 1}, {"2024-05-02", "b", "second", 1}});
}

} // namespace

// One program per data file, whatever name it is reached by, and the program's end by a signal
// with the user's typing still pending.
class tst_oneprogram : public QObject {
    Q_OBJECT

    int m_refused = 0;
    int m_signalled = 0;

private slots:
    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: one program per file: %d second starts of the real program handed over with "
              "nothing written, %d ends by a signal saved the typing",
              m_refused, m_signalled);
    }

    // A second start of the real program on a file a running program holds, reached by the same
    // name, a symlink or another hard link, in the same runtime folder or another one (the lock is
    // on the file itself): it shows no window, writes nothing, says on standard error which file
    // is in use and ends with 0.
    void secondStartWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("otherRuntimeFolder");
        for (const char* name : {"same name", "symlink", "hard link"}) {
            QTest::newRow(name) << name << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, another runtime folder").arg(QLatin1String(name))))
                << name << true;
        }
    }
    void secondStartWritesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, otherRuntimeFolder);
        TestDataFile file;
        setMemos(file);
        QTemporaryDir firstRuntime;
        QTemporaryDir secondRuntime;
        DrivenProgram first(file.programPath(), {}, withRuntimeFolder(firstRuntime.path()));
        QVERIFY(first.waitReady());

        QTemporaryDir other;
        QString folder = file.dir();
        if (name != "same name") {
            folder = other.path();
            const QString otherData = other.filePath(QStringLiteral("quorrin.dat"));
            if (name == "symlink")
                QVERIFY(QFile::link(file.dataPath(), otherData));
            else
                QVERIFY(::link(QFile::encodeName(file.dataPath()).constData(),
                               QFile::encodeName(otherData).constData()) == 0);
        }
        const QString program = QDir(folder).filePath(QStringLiteral("quorrin"));
        QVERIFY(QFile::copy(QStringLiteral(QUORRIN_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const QStringList before = folderState(file.dir()) + folderState(other.path());

        const LaterStart second = startAgain(
            program, {}, withRuntimeFolder((otherRuntimeFolder ? secondRuntime : firstRuntime).path()));
        QVERIFY2(second.ended, "the second start opened the file");
        QCOMPARE(second.status, 0);
        QVERIFY2(second.err.contains(QDir(folder).filePath(QStringLiteral("quorrin.dat"))),
                 qPrintable(second.err));
        QCOMPARE(folderState(file.dir()) + folderState(other.path()), before);
        // The first program runs on, unharmed.
        QCOMPARE(first.process().state(), QProcess::Running);
        ++m_refused;
    }

    // The lock goes with the file a compaction puts in the data file's place: a later start, from
    // another runtime folder, is still handed over and writes nothing.
    void lockFollowsCompaction()
    {
        TestDataFile file;
        setMemos(file);
        QTemporaryDir firstRuntime;
        QTemporaryDir secondRuntime;
        DrivenProgram first(file.programPath(), {}, withRuntimeFolder(firstRuntime.path()));
        QVERIFY(first.waitReady());
        const std::optional<FileIdentity> before = FileIdentity::of(file.dataPath());
        QCOMPARE(first.command("compact"), QByteArray("compacted"));
        QVERIFY(before && !(FileIdentity::of(file.dataPath()) == before)); // another file under the name
        const QStringList state = folderState(file.dir());

        const LaterStart second = startAgain(QStringLiteral(QUORRIN_PROGRAM), {"--data", file.dataPath()},
                                             withRuntimeFolder(secondRuntime.path()));
        QVERIFY2(second.ended, "the second start opened the file");
        QCOMPARE(second.status, 0);
        QVERIFY2(second.err.contains(file.dataPath()), qPrintable(second.err));
        QCOMPARE(folderState(file.dir()), state);
        QCOMPARE(first.process().state(), QProcess::Running);
        ++m_refused;
    }

    // A runtime folder that cannot be used, with Qt's own stand-in for it in the temporary folder
    // unusable too, stops no start: the program runs, and the data file's lock alone keeps a
    // second start off the file. Both start in a folder where no file can be made either.
    void unusableRuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names, under a scratch folder
        QTest::newRow("not set") << QString();
        QTest::newRow("a file") << "file";
        QTest::newRow("missing, cannot be made") << "file/runtime";
    }
    void unusableRuntimeFolder()
    {
        QFETCH(QString, runtime);
        TestDataFile file;
        setMemos(file);
        QTemporaryDir scratch;
        QVERIFY(QFile(scratch.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
        // Without a runtime folder Qt takes runtime-<user> in the temporary folder: a file there.
        const QString temporary = scratch.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user);
        QVERIFY(QFile(QDir(temporary).filePath(QStringLiteral("runtime-") +
                                               QString::fromLocal8Bit(user->pw_name)))
                    .open(QIODevice::WriteOnly));
        QProcessEnvironment environment =
            withRuntimeFolder(runtime.isEmpty() ? QString() : scratch.filePath(runtime));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        const QString unwritable = QStringLiteral("/proc");

        DrivenProgram first(file.programPath(), {}, environment, unwritable);
        QVERIFY(first.waitReady());
        const QStringList state = folderState(file.dir());
        const LaterStart second =
            startAgain(QStringLiteral(QUORRIN_PROGRAM), {"--data", file.dataPath()}, environment, unwritable);
        QVERIFY2(second.ended, "the second start opened the file");
        QCOMPARE(second.status, 0);
        QVERIFY2(second.err.contains(file.dataPath()), qPrintable(second.err));
        QCOMPARE(folderState(file.dir()), state);
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    // A lock file left in the runtime folder by a start killed in its first moments, empty or
    // holding what no lock file holds, stops no later start.
    void leftLockFileStopsNoStart_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\xff\xfe\x01\n");
    }
    void leftLockFileStopsNoStart()
    {
        QFETCH(QByteArray, contents);
        TestDataFile file;
        setMemos(file);
        QTemporaryDir runtime;
        const DataFileLock names(file.dataPath());
        for (const QString& name : {names.pathKey(), names.identityKey()}) {
            QFile left(runtime.filePath(name + QStringLiteral(".lock")));
            QVERIFY(left.open(QIODevice::WriteOnly));
            QCOMPARE(left.write(contents), contents.size());
        }
        DrivenProgram program(file.programPath(), {}, withRuntimeFolder(runtime.path()));
        QVERIFY(program.waitReady());
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    // When the running program cannot be reached, one information box names the file.
    void lockedFileNamedInBox()
    {
        TestDataFile file;
        DataFileLock other(file.dataPath());
        QVERIFY(other.tryLock());
        const QStringList before = folderState(file.dir());
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), Startup::handedOver);
        QVERIFY(!Form_qrn);
        QCOMPARE(boxes.log.size(), 1);
        QVERIFY(boxes.log[0].startsWith(QStringLiteral("information: 数据文件 ")));
        QVERIFY(boxes.log[0].contains(file.dataPath()));
        QCOMPARE(folderState(file.dir()), before);
    }

    // A lock left by a killed program is taken over without a word.
    void killedProgramsLockTakenOver()
    {
        TestDataFile file;
        setMemos(file);
        {
            DrivenProgram killed(file.programPath());
            QVERIFY(killed.waitReady());
            killed.send(SIGKILL);
            QVERIFY(killed.process().waitForFinished(60000));
        }
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn && Form_qrn->isVisible());
        QCOMPARE(boxes.log, QStringList());
        QVERIFY(closeMain());
        // The lock is free again once the window has gone.
        DataFileLock next(file.dataPath());
        QVERIFY(next.tryLock());
    }

    // SIGTERM and SIGHUP post what was typed and save the settings before the program ends. One
    // that comes amid the typing ends the program after the keystroke in progress: the keystrokes
    // queued behind it are dropped, as each could take a long layout of a large memo.
    void signalSavesTyping_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("amidTyping");
        QTest::addColumn<QString>("saved");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false << QStringLiteral("first写了一半的字");
        QTest::newRow("SIGHUP") << int(SIGHUP) << false << QStringLiteral("first写了一半的字");
        QTest::newRow("SIGTERM amid typing") << int(SIGTERM) << true << QStringLiteral("first写");
        QTest::newRow("SIGHUP amid typing") << int(SIGHUP) << true << QStringLiteral("first写");
    }
    void signalSavesTyping()
    {
        QFETCH(int, signal);
        QFETCH(bool, amidTyping);
        QFETCH(QString, saved);
        TestDataFile file;
        setMemos(file);
        // A sort order the window stores on its way out, so the settings' save shows.
        file.exec(QStringLiteral("UPDATE \"初始化\" SET \"索引\" = NULL"));
        DrivenProgram program(file.programPath(), QStringLiteral("写了一半的字"),
                              QProcessEnvironment::systemEnvironment(), {}, amidTyping ? signal : 0);
        QVERIFY(program.waitReady());
        if (!amidTyping)
            program.send(signal);
        QVERIFY(program.process().waitForFinished(60000));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        QCOMPARE(
            file.scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = 'a'")).toString(),
            saved);
        QVERIFY(!file.scalar(QStringLiteral("SELECT \"索引\" FROM \"初始化\"")).isNull());
        ++m_signalled;
        // The lock went with the program.
        DataFileLock next(file.dataPath());
        QVERIFY(next.tryLock());
    }
};

QTEST_MAIN(tst_oneprogram)
#include "tst_oneprogram.moc"
