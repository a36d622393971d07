#include "CopyKey.h"
#include "DataFixture.h"

#include <QElapsedTimer>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace fixture;

// The key another copy of the data file opens with, looked for while a sync engine may be putting
// that copy under the name.
class tst_copykey : public QObject {
    Q_OBJECT

private slots:
    // A copy not there for a moment (between a sync engine's two renames) is waited for; one that
    // none of the keys reads is given up at once, and one that never comes after a while.
    void firstOpening_data()
    {
        QTest::addColumn<int>("arrivesAfterMs"); // -1: never
        QTest::addColumn<bool>("keyKnown");
        QTest::addColumn<bool>("found");
        QTest::newRow("there") << 0 << true << true;
        QTest::newRow("there in a moment") << 300 << true << true;
        QTest::newRow("under another key") << 0 << false << false;
        QTest::newRow("never there") << -1 << true << false;
    }
    void firstOpening()
    {
        QFETCH(int, arrivesAfterMs);
        QFETCH(bool, keyKnown);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QByteArray made = QFile::encodeName(freshFile(dir, QStringLiteral("made.dat")));
        const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
        const QByteArray name = QFile::encodeName(path);
        QList<FileKey> keys{FileKey::forPassword(QStringLiteral("别的密码"))};
        if (keyKnown)
            keys << FileKey(key());
        if (arrivesAfterMs == 0)
            QCOMPARE(std::rename(made.constData(), name.constData()), 0);
        std::thread putter;
        if (arrivesAfterMs > 0)
            putter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(arrivesAfterMs));
                std::rename(made.constData(), name.constData());
            });
        QElapsedTimer timer;
        timer.start();
        const std::optional<FileKey> opening = CopyKey::firstOpening(path, keys);
        const qint64 took = timer.elapsed();
        if (putter.joinable())
            putter.join();
        QCOMPARE(opening.has_value(), found);
        if (opening)
            QVERIFY(*opening == FileKey(key()));
        if (!keyKnown)
            QVERIFY2(took < CopyKey::settleMs, qPrintable(QString::number(took)));
        if (arrivesAfterMs < 0)
            QVERIFY(took >= CopyKey::settleMs);
    }
};

QTEST_MAIN(tst_copykey)
#include "tst_copykey.moc"
