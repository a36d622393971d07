#include "DataFileLock.h"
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

// The program with a user's typing (quorrin_driven), on the data file of programPath, up and
// waiting with the text typed and not posted.
class DrivenProgram {
public:
    explicit DrivenProgram(const QString& programPath, const QString& typed = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUORRIN_DRIVEN), {programPath, typed});
    }
    ~DrivenProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool waitReady()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return false;
        return m_process.readLine() == "ready\n";
    }
    void send(int signal) const { ::kill(pid_t(m_process.processId()), signal); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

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
    // name, a symlink or another hard link: it shows no window, writes nothing and ends with 0.
    void secondStartWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("same name") << "same name";
        QTest::newRow("symlink") << "symlink";
        QTest::newRow("hard link") << "hard link";
    }
    void secondStartWritesNothing()
    {
        QFETCH(QString, name);
        TestDataFile file;
        setMemos(file);
        DrivenProgram first(file.programPath());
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

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(program, {});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(folderState(file.dir()) + folderState(other.path()), before);
        // The first program runs on, unharmed.
        QCOMPARE(first.process().state(), QProcess::Running);
        ++m_refused;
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

    // SIGTERM and SIGHUP post what was typed and save the settings before the program ends.
    void signalSavesTyping_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalSavesTyping()
    {
        QFETCH(int, signal);
        TestDataFile file;
        setMemos(file);
        file.exec(QStringLiteral("UPDATE \"初始化\" SET \"W\" = 1"));
        DrivenProgram program(file.programPath(), QStringLiteral("写了一半的字"));
        QVERIFY(program.waitReady());
        program.send(signal);
        QVERIFY(program.process().waitForFinished(60000));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        QCOMPARE(
            file.scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = 'a'")).toString(),
            QStringLiteral("first写了一半的字"));
        QVERIFY(file.scalar(QStringLiteral("SELECT \"W\" FROM \"初始化\"")).toInt() > 1);
        ++m_signalled;
        // The lock went with the program.
        DataFileLock next(file.dataPath());
        QVERIFY(next.tryLock());
    }
};

QTEST_MAIN(tst_oneprogram)
#include "tst_oneprogram.moc"
