// The waits after wrong passwords: how long each further try waits, what counts as a try, and the
// count shared by every program on one data file, measured by a clock of the test's own.

#include "PasswordTries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class tst_passwordtries : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    qint64 m_now = 0;

    QString dataPath() const { return m_dir.filePath(QStringLiteral("quorrin.dat")); }

    // One wrong try made now.
    static void wrongTry(PasswordTries& tries)
    {
        QCOMPARE(tries.begin(), qint64(0));
        tries.failed();
    }

private slots:
    void init()
    {
        m_now = QDateTime::currentMSecsSinceEpoch();
        PasswordTries::setClock([this] { return m_now; });
        PasswordTries(dataPath()).succeeded();
    }
    void cleanup()
    {
        PasswordTries(dataPath()).succeeded();
        PasswordTries::setClock({});
    }

    void waitAfter_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("wait");
        const qint64 waits[] = {0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
        for (int n = 0; n < int(std::size(waits)); ++n)
            QTest::addRow("%d wrong", n) << n << waits[n];
        QTest::newRow("a great many wrong") << 1000 << qint64(30000);
    }
    void waitAfter()
    {
        QFETCH(int, failures);
        QFETCH(qint64, wait);
        QCOMPARE(PasswordTries::waitAfter(failures), wait);
    }

    // Each wrong try counts; after the third the next must wait, counted from the end of the last.
    void waitsFromTheLastTry()
    {
        PasswordTries tries(dataPath());
        for (int i = 1; i <= 3; ++i) {
            wrongTry(tries);
            QCOMPARE(tries.failures(), i);
        }
        QCOMPARE(tries.wait(), qint64(1000));
        m_now += 400;
        QCOMPARE(tries.wait(), qint64(600));
        // A try before its time counts nothing and says how long is left.
        QCOMPARE(tries.begin(), qint64(600));
        QCOMPARE(tries.failures(), 3);
        m_now += 600;
        QCOMPARE(tries.wait(), qint64(0));
        QCOMPARE(tries.begin(), qint64(0));
        // The key takes its time to check: the wait counts from the try's end.
        m_now += 700;
        tries.failed();
        QCOMPARE(tries.failures(), 4);
        QCOMPARE(tries.wait(), qint64(2000));
    }

    // Another program on the file (another object on it, or on a symlink to it) sees the same
    // count, and a try it has begun makes this one wait.
    void sharedByEveryProgram()
    {
        QVERIFY(QFile(dataPath()).open(QIODevice::WriteOnly));
        const QString link = m_dir.filePath(QStringLiteral("link.dat"));
        QVERIFY(QFile::link(dataPath(), link));
        PasswordTries window(dataPath());
        PasswordTries commandLine(link);
        wrongTry(window);
        wrongTry(commandLine);
        QCOMPARE(window.begin(), qint64(0)); // the third, begun and not yet checked
        QCOMPARE(commandLine.failures(), 3);
        QCOMPARE(commandLine.begin(), qint64(1000));
        // A try broken off (the program ended while checking it) stays counted as wrong.
        QCOMPARE(PasswordTries(dataPath()).failures(), 3);
        PasswordTries other(m_dir.filePath(QStringLiteral("other.dat")));
        QCOMPARE(other.failures(), 0);
        QCOMPARE(other.wait(), qint64(0));
    }

    void rightPasswordClears()
    {
        PasswordTries tries(dataPath());
        for (int i = 0; i < 5; ++i) {
            m_now += 30000;
            wrongTry(tries);
        }
        m_now += 30000;
        QCOMPARE(tries.begin(), qint64(0));
        tries.succeeded();
        QCOMPARE(tries.failures(), 0);
        QCOMPARE(tries.wait(), qint64(0));
    }

    void anHourForgets()
    {
        PasswordTries tries(dataPath());
        for (int i = 0; i < 6; ++i) {
            m_now += 30000;
            wrongTry(tries);
        }
        QCOMPARE(tries.wait(), qint64(8000));
        m_now += PasswordTries::forgetAfterMs - 1;
        QCOMPARE(tries.failures(), 6);
        m_now += 1;
        QCOMPARE(tries.failures(), 0);
        wrongTry(tries);
        QCOMPARE(tries.failures(), 1);
    }

    // A clock put back makes no wait longer than its delay from now.
    void clockPutBack()
    {
        PasswordTries tries(dataPath());
        for (int i = 0; i < 8; ++i) {
            m_now += 30000;
            wrongTry(tries);
        }
        QCOMPARE(tries.wait(), qint64(30000));
        m_now -= 24 * 3600 * 1000;
        QCOMPARE(tries.wait(), qint64(30000));
        m_now += 10000;
        QCOMPARE(tries.wait(), qint64(20000));
        m_now += 20000;
        QCOMPARE(tries.begin(), qint64(0));
    }

    // A record that cannot be read counts nothing.
    void unreadableRecord()
    {
        PasswordTries tries(dataPath());
        for (int i = 0; i < 3; ++i)
            wrongTry(tries);
        QVERIFY(tries.wait() > 0);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QStringList records = QDir(folder).entryList({QStringLiteral("quorrin-*.tries")});
        bool damaged = false;
        for (const QString& name : records) {
            QFile record(QDir(folder).filePath(name));
            QVERIFY(record.open(QIODevice::ReadOnly));
            if (record.readAll() == QByteArray::number(3) + ' ' + QByteArray::number(m_now) + '\n') {
                record.close();
                QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
                record.write("four and a half\n");
                damaged = true;
            }
        }
        QVERIFY(damaged);
        QCOMPARE(tries.failures(), 0);
        QCOMPARE(tries.wait(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_passwordtries)
#include "tst_passwordtries.moc"
