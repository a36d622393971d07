#include "DataFile.h"
#include "FileCheck.h"
#include "FileKey.h"
#include "MemoSession.h"
#include "PasswordDigest.h"
#include "TableView.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// A data file of memos made through the data layer as the window makes them, so each has its
// identity and versions.
void makeFile(const QString& path, int memos)
{
    DataFile::createFresh(path, FileKey::builtIn().passphrase(), QStringLiteral("Quorrin"),
                          passwordDigest({}));
    MemoSession session(path, FileKey::builtIn());
    session.open();
    TableView& view = session.memos();
    for (int i = 0; i < memos; ++i) {
        view.insert();
        view.fieldByName(QStringLiteral("日期")).setAsString(QStringLiteral("2024-05-01"));
        view.fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("m%1").arg(i));
        view.fieldByName(QStringLiteral("内容")).setAsString(QString(400, QChar(u'字')) + QString::number(i));
        view.fieldByName(QStringLiteral("分组")).setAsInteger(1);
        view.post();
    }
}

// Changes every step-th memo of the file, starting at first, through the data layer.
void changeMemos(const QString& path, int first, int step, const QString& mark)
{
    MemoSession session(path, FileKey::builtIn());
    session.open();
    TableView& view = session.memos();
    for (int row = first; row < view.recordCount(); row += step) {
        view.moveTo(row + 1);
        view.edit();
        view.fieldByName(QStringLiteral("内容")).setAsString(mark + QString::number(row));
        view.post();
    }
}

// What a fresh open finds: the four tables, and the versions and the trash as rows.
struct Found {
    FileContents contents;
    QList<QVariantList> versions;
    bool operator==(const Found& other) const
    {
        return contents == other.contents && versions == other.versions;
    }
};

Found found(const QString& path)
{
    const FileCheck check(path);
    return {check.contents(), check.tableRows(QStringLiteral("版本"))};
}

} // namespace

// `quorrin --merge` killed at random moments: the data file is always either as it was before the
// merge or as a merge to its end leaves it, never between, and it opens and passes the integrity
// check; the other copy is never touched.
class tst_mergekill : public QObject {
    Q_OBJECT

private slots:
    void killedMerge()
    {
        QTemporaryDir dir;
        const QString origin = dir.filePath(QStringLiteral("origin.dat"));
        makeFile(origin, 300);
        if (QTest::currentTestFailed())
            return;
        const QString here = dir.filePath(QStringLiteral("here.dat"));
        const QString other = dir.filePath(QStringLiteral("other.dat"));
        QVERIFY(QFile::copy(origin, here));
        QVERIFY(QFile::copy(origin, other));
        changeMemos(here, 0, 3, QStringLiteral("这里"));
        changeMemos(other, 1, 2, QStringLiteral("那里"));
        const QByteArray otherBytes = [&] {
            QFile file(other);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        const QString target = dir.filePath(QStringLiteral("target.dat"));
        const auto fresh = [&] {
            QFile::remove(target);
            QFile::remove(target + QStringLiteral("-journal"));
            QVERIFY(QFile::copy(here, target));
        };
        const auto start = [&](QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(QUORRIN_PROGRAM), {"--data", target, "--merge", other});
            return process.waitForStarted();
        };

        // The whole merge, once, for the state after it and how long it takes.
        fresh();
        const Found before = found(target);
        QElapsedTimer clock;
        clock.start();
        {
            QProcess whole;
            QVERIFY(start(whole));
            QVERIFY(whole.waitForFinished(60000));
            QCOMPARE(whole.exitCode(), 0);
        }
        const qint64 lasted = std::max<qint64>(clock.elapsed(), 20);
        const Found after = found(target);
        QVERIFY(!(after == before));

        int cutBefore = 0;
        int cutAfter = 0;
        for (int kill = 0; kill < 24; ++kill) {
            fresh();
            QProcess process;
            QVERIFY(start(process));
            // Mostly after the start-up, where the merge itself runs, and some after its end.
            QThread::msleep(QRandomGenerator::global()->bounded(quint32(lasted / 4), quint32(lasted * 3)));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(60000));
            const Found now = found(target);
            QCOMPARE(now.contents.integrity, QStringLiteral("ok"));
            if (now == before)
                ++cutBefore;
            else if (now == after)
                ++cutAfter;
            else
                QFAIL(qPrintable(QStringLiteral("kill %1 left the file between before and after").arg(kill)));
            QFile file(other);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == otherBytes);
        }
        qInfo("FIGURE: killed merges (a whole one %lld ms): %d left the file as before, %d as after", lasted,
              cutBefore, cutAfter);
    }
};

QTEST_GUILESS_MAIN(tst_mergekill)
#include "tst_mergekill.moc"
