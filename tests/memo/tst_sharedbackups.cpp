#include "BackupFolder.h"
#include "DataFixture.h"
#include "FileKey.h"

#include <QtTest>

// The backups of one data file that two computers keep in one folder (the data file's folder
// synced between them): names that never meet, and each computer's rotation and clean-up kept to
// its own backups.
class tst_sharedbackups : public QObject {
    Q_OBJECT

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }

private slots:
    // Two computers back up one data file into one (synced) folder: each rotates only its own
    // backups and the hidden copies it left, whatever the other's dates; names without a
    // computer's digits are the rotating computer's, on either computer.
    void twoComputers_data()
    {
        QTest::addColumn<QStringList>("planted"); // "A 2026-12-12_090000": A's backup, "- …" one without
                                                  // a computer; ".A …", ".- …": a hidden copy left
        QTest::addColumn<QString>("by");          // the computer that backs up at now and rotates
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("removed");
        const auto daily = [](const QString& who) {
            QStringList result;
            for (QDate d(2026, 11, 29); d < QDate(2026, 12, 13); d = d.addDays(1))
                result << who + " " + d.toString("yyyy-MM-dd") + "_090000";
            return result;
        };
        // Fourteen days and the day's own: as "fifteen days in a row" in rotation_data.
        const QStringList rotatedAway{"2026-12-05_090000", "2026-12-04_090000", "2026-12-03_090000",
                                      "2026-12-02_090000", "2026-12-01_090000"};
        const auto of = [](const QString& who, const QStringList& times) {
            QStringList result;
            for (const QString& t : times)
                result << who + " " + t;
            return result;
        };
        QTest::newRow("A rotates its own only") << daily("A") + daily("B") << "A"
                                                << "2026-12-13 09:00" << of("A", rotatedAway);
        QTest::newRow("B rotates its own only") << daily("A") + daily("B") << "B"
                                                << "2026-12-13 09:00" << of("B", rotatedAway);
        QStringList monthly;
        for (int month = 11; month >= 1; --month)
            monthly << QString("A 2026-%1-15_090000").arg(month, 2, 10, QChar('0'));
        QTest::newRow("the other's only backup, however old")
            << monthly + QStringList{"A 2025-12-15_090000", "B 2024-01-01_090000"} << "A"
            << "2026-12-13 09:00" << QStringList{"A 2025-12-15_090000"};
        // A hidden copy without a computer's id (made before copies carried one) may be another
        // computer's in the making: it stays.
        QTest::newRow("names without a computer are the rotating one's")
            << daily("-") +
                   QStringList{".A 2026-12-13_100000", ".B 2026-12-13_100000", ".- 2026-12-13_080000"}
            << "A"
            << "2026-12-13 09:00" << of("-", rotatedAway) + QStringList{".A 2026-12-13_100000"};
        QTest::newRow("on the other computer too") << daily("-") + QStringList{"A 2026-12-12_180000"} << "B"
                                                   << "2026-12-13 09:00" << of("-", rotatedAway);
    }
    void twoComputers()
    {
        QFETCH(QStringList, planted);
        QFETCH(QString, by);
        QFETCH(QString, now);
        QFETCH(QStringList, removed);
        const QHash<QString, QString> computers{{"A", QString(32, QChar('a'))},
                                                {"B", "bbbbbbbb" + QString(24, QChar('0'))}};
        // "A 2026-12-12_090000" as the file it names.
        const auto fileName = [&](const QString& entry) {
            const QString who = entry.section(' ', 0, 0);
            const bool hidden = who.startsWith('.');
            const QString computer = who.mid(hidden ? 1 : 0);
            const QString name =
                entry.section(' ', 1) +
                (computer == "-" ? QString() : "_" + BackupFolder::shortId(computers[computer])) + ".dat";
            if (!hidden)
                return name;
            return computer == "-" ? "." + name + ".part" : BackupFolder::partNameFor(name, computers[computer]);
        };
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        const BackupFolder folder(data, computers[by]);
        QVERIFY(QDir().mkdir(folder.path()));
        QStringList expected;
        for (const QString& entry : planted) {
            QVERIFY(QFile::copy(data, folder.path() + "/" + fileName(entry)));
            if (!removed.contains(entry))
                expected << fileName(entry);
        }
        const QString made = folder.backUp(FileKey::builtIn(), at(now));
        expected << QFileInfo(made).fileName();
        QCOMPARE(BackupFolder::computerOf(made), BackupFolder::shortId(computers[by]));
        folder.rotate(at(now), FileKey::builtIn());
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        for (const BackupFolder::Backup& b : folder.list())
            QCOMPARE(b.own, b.computer.isEmpty() || b.computer == BackupFolder::shortId(computers[by]));
    }

    // Two computers backing up in the same second write two names, neither a "-2" of the other's,
    // and each counts only its own as the day's backup.
    void sameSecondOnTwoComputers()
    {
        QTemporaryDir dir;
        const QString data = fixture::freshFile(dir);
        const BackupFolder desktop(data, QString(32, QChar('1')));
        const BackupFolder laptop(data, QString(32, QChar('2')));
        const BackupFolder third(data, QString(32, QChar('3')));
        const QString first = desktop.backUp(FileKey::builtIn(), at("2026-12-13 09:00"));
        const QString second = laptop.backUp(FileKey::builtIn(), at("2026-12-13 09:00"));
        QCOMPARE(QFileInfo(first).fileName(), QString("2026-12-13_090000_11111111.dat"));
        QCOMPARE(QFileInfo(second).fileName(), QString("2026-12-13_090000_22222222.dat"));
        QVERIFY(desktop.hasBackupOn(QDate(2026, 12, 13)));
        QVERIFY(laptop.hasBackupOn(QDate(2026, 12, 13)));
        QVERIFY(!third.hasBackupOn(QDate(2026, 12, 13)));
        QCOMPARE(third.list().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_sharedbackups)
#include "tst_sharedbackups.moc"
