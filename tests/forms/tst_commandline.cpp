/*
 * Feeds argument lists from data tables to the program through one helper, then checks the exit
 * status, standard output and standard error of each run, so successful output and complaints must
 * stay on separate streams.
 */
#include "ProgramRun.h"

#include <QtTest>

// The program as a command-line user runs it: --help and --version print and end with status 0
// without any window system (none is there to show anything); a wrong option ends with status 1.
class tst_commandline : public QObject {
    Q_OBJECT

    using Run = ProgramRun;
    static Run run(const QStringList& arguments)
    {
        // QStringLiteral accepts only a string literal, so the build has to define QUORRIN_PROGRAM
        // with its quotes.
        return ProgramRun::of(QStringLiteral(QUORRIN_PROGRAM), arguments);
    }

private slots:
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("--help") << QStringList{"--help"}
                                << QStringList{"--data <文件>", "--version", "数据文件", "用法"};
        QTest::newRow("-h") << QStringList{"-h"} << QStringList{"--data <文件>"};
        QTest::newRow("--version") << QStringList{"--version"} << QStringList{"Quorrin " QUORRIN_VERSION};
        // A version request wins over --data: the run must still give status 0 and an empty
        // standard error.
        QTest::newRow("-v with --data")
            << QStringList{"--data", "/nonexistent/x.dat", "-v"} << QStringList{"Quorrin " QUORRIN_VERSION};
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, printed);
        const Run r = run(arguments);
        QCOMPARE(r.status, 0);
        // Each text is sought as a substring, so order and surrounding wording are free to change.
        for (const QString& text : printed)
            QVERIFY2(r.out.contains(text), qPrintable(r.out));
        QCOMPARE(r.err, QString());
    }

    void wrongCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--bogus"};
        QTest::newRow("--data without a file") << QStringList{"--data"};
        QTest::newRow("stray argument") << QStringList{"extra"};
    }
    void wrongCommandLine()
    {
        QFETCH(QStringList, arguments);
        const Run r = run(arguments);
        QCOMPARE(r.status, 1);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(r.out, QString());
    }
};

// Runs on a QCoreApplication, so the test process needs no display either.
QTEST_GUILESS_MAIN(tst_commandline)
#include "tst_commandline.moc"
