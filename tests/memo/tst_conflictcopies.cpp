/*
 * Feeds ConflictCopies a table of file names and then real files in a temporary folder. Qt Test
 * runs names() once for each row of names_data(); it hands isCopyOf() bare names, so nothing on
 * disk takes part. putAwayKeepsEveryCopy() works on disk instead: of() lists the copies beside the
 * data file, putAway() moves one and returns its new path, and of() is asked again to see it gone.
 */
#include "ConflictCopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The names sync engines give a conflict copy of the data file, told apart from every other file
// beside it, and a merged copy put away in the backups folder without taking another's name.
class tst_conflictcopies : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copy");
        const QString data = QStringLiteral("quorrin.dat");
        QTest::newRow("syncthing") << data << "quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat" << true;
        QTest::newRow("nextcloud") << data << "quorrin (conflicted copy 2026-12-18 174833).dat" << true;
        QTest::newRow("nextcloud with user")
            << data << "quorrin (conflicted copy 小王 2026-12-18 174833).dat" << true;
        QTest::newRow("dropbox") << data << "quorrin (小王's conflicted copy 2026-12-18).dat" << true;
        QTest::newRow("dropbox second")
            << data << "quorrin (小王's conflicted copy 2026-12-18 (1)).dat" << true;
        QTest::newRow("other name") << "备忘.dat"
                                    << "备忘.sync-conflict-20261218-174833-D3UZ7RI.dat" << true;
        // With no ending on the data file, the copy's name has to stop right after the
        // seven-character id.
        QTest::newRow("no ending") << "quorrin"
                                   << "quorrin.sync-conflict-20261218-174833-D3UZ7RI" << true;
        QTest::newRow("the file itself") << data << data << false;
        QTest::newRow("another file's copy")
            << data << "other.sync-conflict-20261218-174833-D3UZ7RI.dat" << false;
        // A match found anywhere in the string, not from its start, would accept this: the whole
        // name of a real copy sits behind the "x".
        QTest::newRow("prefix only") << data << "xquorrin.sync-conflict-20261218-174833-D3UZ7RI.dat" << false;
        QTest::newRow("journal's copy")
            << data << "quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat-journal" << false;
        QTest::newRow("short device id") << data << "quorrin.sync-conflict-20261218-174833-D3UZ.dat" << false;
        QTest::newRow("syncthing temporary") << data << ".syncthing.quorrin.dat.tmp" << false;
        QTest::newRow("compaction copy") << data << "da_quorrin.dat" << false;
        // Put unescaped into a regular expression, "q.*" would match "qx" and this name would
        // count as a copy.
        QTest::newRow("regex in name") << "q.*.dat"
                                       << "qx.sync-conflict-20261218-174833-D3UZ7RI.dat" << false;
    }
    void names()
    {
        QFETCH(QString, data);
        QFETCH(QString, name);
        QFETCH(bool, copy);
        QCOMPARE(ConflictCopies::isCopyOf(data, name), copy);
    }

    void putAwayKeepsEveryCopy()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("quorrin.dat");
        const QString name = QStringLiteral("quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat");
        // The third file, notes.txt, is there to be left out of the list that of() returns.
        for (const QString& file : {data, dir.filePath(name), dir.filePath("notes.txt")}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        QCOMPARE(ConflictCopies::of(data), QStringList{dir.filePath(name)});
        const QString first = ConflictCopies::putAway(data, dir.filePath(name));
        QCOMPARE(first, dir.filePath("quorrin-备份/" + name));
        QVERIFY(ConflictCopies::of(data).isEmpty());
        // The same name again (another round of the same engine): a name of its own.
        QFile again(dir.filePath(name));
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write("second");
        // Closing writes out the buffered bytes before the file is moved; without it "second"
        // might not be there to read back below.
        again.close();
        const QString second = ConflictCopies::putAway(data, dir.filePath(name));
        QVERIFY(second != first);
        QVERIFY(QFile::exists(first) && QFile::exists(second));
        QFile kept(second);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Two different paths alone would not show which copy went where; the contents tie the
        // second path to the second copy.
        QCOMPARE(kept.readAll(), QByteArray("second"));
        QVERIFY(QFile::exists(data));
    }
};

QTEST_GUILESS_MAIN(tst_conflictcopies)
#include "tst_conflictcopies.moc"
