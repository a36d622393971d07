#include "DataLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where the data file is: named on the command line, beside the program (as it was started), or
// in the user's data folder when the program's folder cannot take it.
class tst_datalocation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_userData;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_userData.path()));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("program");  // relative to a fresh folder; "/..." is absolute
        QTest::addColumn<QString>("existing"); // a data file made first, relative to that folder
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected"); // "~/" is the user's data folder
        QTest::newRow("portable: folder writable") << "quorrin"
                                                   << ""
                                                   << ""
                                                   << "quorrin.dat";
        QTest::newRow("portable: file there") << "memo.exe"
                                              << "memo.dat"
                                              << ""
                                              << "memo.dat";
        QTest::newRow("system folder: user data folder") << "/nonexistent-quorrin/bin/quorrin"
                                                         << ""
                                                         << ""
                                                         << "~/Quorrin/quorrin.dat";
        QTest::newRow("system folder keeps the program's name") << "/nonexistent-quorrin/bin/memo.exe"
                                                                << ""
                                                                << ""
                                                                << "~/Quorrin/memo.dat";
        QTest::newRow("--data wins over a file beside") << "quorrin"
                                                        << "quorrin.dat"
                                                        << "other/x.db"
                                                        << "other/x.db";
    }
    void resolve()
    {
        QFETCH(QString, program);
        QFETCH(QString, existing);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString programPath = program.startsWith('/') ? program : dir.filePath(program);
        const QString optionPath = option.isEmpty() ? QString() : dir.filePath(option);
        const QString want = expected.startsWith("~/") ? QDir(m_userData.path()).filePath(expected.mid(2))
                                                       : dir.filePath(expected);
        QCOMPARE(DataLocation::resolve(programPath, optionPath), want);
    }

    // A relative --data path is taken from the folder the program was started in.
    void relativeDataOption()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        const QString resolved =
            DataLocation::resolve(QStringLiteral("/usr/bin/quorrin"), QStringLiteral("my.dat"));
        QDir::setCurrent(before);
        QCOMPARE(resolved, QDir(folder.path()).filePath("my.dat"));
    }

    // A link named b.exe to a.exe uses b.dat, whether started by its path or by its name on PATH.
    void linkNameDecides()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        QFile program(dir.filePath("a.exe"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        QVERIFY(QFile::link(dir.filePath("a.exe"), dir.filePath("b.exe")));
        QCOMPARE(DataLocation::resolve(DataLocation::startedPath(dir.filePath("b.exe"))),
                 dir.filePath("b.dat"));

        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder.path()));
        const QString found = DataLocation::startedPath(QStringLiteral("b.exe"));
        qputenv("PATH", path);
        QCOMPARE(found, dir.filePath("b.exe"));
        QCOMPARE(DataLocation::resolve(found), dir.filePath("b.dat"));
    }
};

QTEST_GUILESS_MAIN(tst_datalocation)
#include "tst_datalocation.moc"
