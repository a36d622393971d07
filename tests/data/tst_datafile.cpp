// Where the data file lives, how a fresh one is made, and how opening a file that is missing, keyed
// otherwise, foreign or incomplete fails without touching it.

#include "DataFixture.h"

#include <QTest>
#include <sys/stat.h>

using namespace fixture;

// Qt Test runs each private slot as a test of its own, and a slot named with the suffix _data
// fills the table of rows that the slot without it then runs through, once per row. Tests that
// touch the disk make their own temporary folder, so none depends on what another left behind.
class DataFileTest : public QObject {
    Q_OBJECT

private slots:
    void pathFor_data();
    void pathFor();
    void createFreshMakesPrivateKeyedFile();
    void createFreshRefusesExistingFile_data();
    void createFreshRefusesExistingFile();
    void openingMissingFileCreatesNothing();
    void failedOpenLeavesFileUntouched_data();
    void failedOpenLeavesFileUntouched();
    void viewsSeeWhatOtherConnectionsWrote();
};

void DataFileTest::pathFor_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("ending"); // empty: the default ending
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "/x/a.exe" << QString() << "/x/a.dat";
    QTest::newRow("no extension") << "/x/quorrin" << QString() << "/x/quorrin.dat";
    // A dot counts as the start of an extension only after the last slash: cutting at the last dot
    // of the whole path would give "/x.dat" here.
    QTest::newRow("dot in folder only") << "/x.y/quorrin" << QString() << "/x.y/quorrin.dat";
    QTest::newRow("other ending, extension") << "/x/a.exe"
                                             << "da_"
                                             << "/x/a.da_";
    QTest::newRow("other ending, no extension") << "/x/quorrin"
                                                << "da_"
                                                << "/x/quorrin.da_";
}

void DataFileTest::pathFor()
{
    QFETCH(QString, program);
    QFETCH(QString, ending);
    QFETCH(QString, expected);
    // An empty ending takes the call without that argument, so the default ending itself is tested
    // rather than an empty one passed in.
    QCOMPARE(ending.isEmpty() ? DataFile::pathFor(program) : DataFile::pathFor(program, ending), expected);
}

void DataFileTest::createFreshMakesPrivateKeyedFile()
{
    QTemporaryDir dir;
    const QString path = freshFile(dir);
    // entriesOf lists hidden files too, so a journal or temporary file left beside the new one
    // would fail here.
    QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("quorrin.dat")});

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner, nothing for group and others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    // Nothing readable at rest: neither the SQLite header nor the stored names.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("全部").toUtf8()));
    QVERIFY(!bytes.contains("tester"));

    // The same key must bring back what the raw bytes did not show. The four views share this one
    // connection and are destroyed before it, being declared later.
    Connection connection;
    connection.open(path, key());
    TableView account(QStringLiteral("Account"), connection, DataFile::accountTable,
                      DataFile::accountFields());
    TableView settings(QStringLiteral("Settings"), connection, DataFile::settingsTable,
                       DataFile::settingsFields());
    auto groups = groupView(connection);
    auto memos = memoView(connection);
    account.open();
    settings.open();
    groups->open();
    memos->open();

    QCOMPARE(account.recordCount(), 1);
    QCOMPARE(account.fieldByName(QStringLiteral("用户")).asString(), QStringLiteral("tester"));
    QCOMPARE(account.fieldByName(QStringLiteral("密码")).asString(), QStringLiteral("digest"));
    QCOMPARE(settings.recordCount(), 1);
    QCOMPARE(memos->recordCount(), 0);

    QCOMPARE(groups->recordCount(), 3);
    QCOMPARE(groups->fieldByName(QStringLiteral("fz")).asInteger(), 0);
    QCOMPARE(groups->fieldByName(QStringLiteral("分组")).asString(), QStringLiteral("全部"));
    QStringList names;
    // The view stands on its first row after open(), the group with fz 0 checked above. Starting
    // with next() skips it, so three records leave two names.
    for (groups->next(); !groups->eof(); groups->next()) {
        QVERIFY(groups->fieldByName(QStringLiteral("fz")).asInteger() != 0);
        names << groups->fieldByName(QStringLiteral("分组")).asString();
    }
    QCOMPARE(names.size(), 2);
    QVERIFY(!names.contains(QStringLiteral("全部")));
    // The two other groups may have any names, as long as these differ and are not empty.
    QVERIFY(names[0] != names[1]);
    QVERIFY(!names[0].isEmpty() && !names[1].isEmpty());
}

void DataFileTest::createFreshRefusesExistingFile_data()
{
    QTest::addColumn<bool>("dataFile");
    QTest::newRow("other file") << false;
    QTest::newRow("data file") << true;
}

void DataFileTest::createFreshRefusesExistingFile()
{
    QFETCH(bool, dataFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    if (dataFile) {
        // The default name of freshFile is the one in path, so this puts the data file exactly
        // where createFresh is tried below.
        freshFile(dir);
    } else {
        // The file object ends with this block, which closes it and writes out its buffer before
        // the bytes are read back for comparison.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QByteArray before = fileBytes(path);
    // Any DataError will do, whatever its message; errorOf returns the placeholder only when
    // nothing was thrown.
    QVERIFY(errorOf([&] {
                DataFile::createFresh(path, key(), QStringLiteral("other"), QStringLiteral("x"));
            }) != QStringLiteral("<no error>"));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("quorrin.dat")});
}

void DataFileTest::openingMissingFileCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    // SQLite by default creates a database that does not exist, so a refusal alone is not enough:
    // the folder must still be empty at the end.
    QVERIFY(errorOf([&] { Database db(path, key(), Database::Mode::OpenExisting); }) !=
            QStringLiteral("<no error>"));
    QVERIFY(errorOf([&] { Connection().open(path, key()); }) != QStringLiteral("<no error>"));
    QCOMPARE(entriesOf(dir), QStringList());
}

void DataFileTest::failedOpenLeavesFileUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("openKey");
    QTest::addColumn<QString>("message");
    const QString encrypted = QStringLiteral("file is encrypted or is not a database");
    QTest::newRow("wrong key") << "data file" << QByteArray("not the key") << encrypted;
    QTest::newRow("foreign bytes") << "foreign" << key() << encrypted;
    QTest::newRow("short foreign bytes") << "short foreign" << key() << encrypted;
    // The key is right in this row, so the engine's message is expected as it stands, without the
    // advice added for unreadable files.
    QTest::newRow("missing table") << "without groups" << key() << QStringLiteral("no such table: 分组");
}

void DataFileTest::failedOpenLeavesFileUntouched()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, openKey);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    if (file == QLatin1String("data file")) {
        freshFile(dir);
    } else if (file == QLatin1String("without groups")) {
        freshFile(dir);
        // This connection closes at the end of the block, so the dropped table is in the file
        // before its bytes are recorded.
        Connection connection;
        connection.open(path, key());
        SqlCommand(connection).exec(QStringLiteral("DROP TABLE \"分组\""));
    } else {
        QFile foreign(path);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        const QByteArray line = "Quorrin memo export, not a database.\n";
        // The line is 37 bytes, shorter than the 100-byte header of an SQLite database; repeated
        // 200 times it makes 7400 bytes, well past it.
        foreign.write(file == QLatin1String("short foreign") ? line : line.repeated(200));
    }
    const QByteArray before = fileBytes(path);
    const QStringList entries = entriesOf(dir);

    // Opening the connection and opening the view are both inside, so the error counts whichever
    // step throws it. Both objects are gone before the file and folder are compared.
    const QString error = errorOf([&] {
        Connection connection;
        connection.open(path, openKey);
        auto groups = groupView(connection);
        groups->open();
    });
    // The engine's "not a database" comes after a first line that says what the user can do, and
    // before the file's path.
    if (message == QLatin1String("file is encrypted or is not a database"))
        message = QStringLiteral("%1\n%2: %3")
                      .arg(QStringLiteral("无法读取数据文件：文件已用另一个密钥或密码加密、已损坏，或不是本程"
                                          "序的数据文件。请确认文件正确，或用它的密码登录。"),
                           message, path);
    QCOMPARE(error, message);
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(entriesOf(dir), entries);
}

// A view reads the file ahead in large pieces; what another connection writes in between (more
// rows, changed rows, a smaller file) must show at the next open all the same, and its own writes
// must reach the others.
void DataFileTest::viewsSeeWhatOtherConnectionsWrote()
{
    QTemporaryDir dir;
    const QString path = freshFile(dir);
    // This connection stays open through the whole test, so whatever it holds from earlier reads
    // is out of date after each write by the other.
    Connection ours;
    ours.open(path, key());
    auto view = memoView(ours);
    view->open();
    QCOMPARE(view->recordCount(), 0);

    Connection other;
    other.open(path, key());
    SqlCommand command(other);
    std::vector<Memo> memos;
    // Each content is 200 characters, 600 bytes in UTF-8, plus its number, so the rows come to
    // about 1.2 MB.
    for (int i = 0; i < 2000; ++i)
        memos.push_back({QStringLiteral("2024-01-01"), QStringLiteral("t%1").arg(i),
                         QStringLiteral("内容").repeated(100) + QString::number(i), 1, false});
    // addMemos uses the same connection, so its 2000 inserts join this transaction and are
    // committed once instead of one by one.
    command.exec(QStringLiteral("BEGIN"));
    addMemos(other, memos);
    command.exec(QStringLiteral("COMMIT"));
    view->close();
    view->open();
    QCOMPARE(view->recordCount(), 2000);
    view->last();
    QCOMPARE(title(*view), QStringLiteral("t1999"));
    // The last rows were just read ahead; changed by the other connection, they read as changed.
    QCOMPARE(command.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"标题\" = 'tail' WHERE rowid = 2000")), 1);
    {
        // The select is not stepped to its end, so it keeps its read lock until destroyed; the
        // block ends it before the other connection writes again.
        Statement select(ours.database(),
                         QStringLiteral("SELECT \"标题\" FROM \"Quorrin\" WHERE rowid = 2000"));
        QVERIFY(select.step());
        QCOMPARE(select.columnText(0), QStringLiteral("tail"));
    }

    // The multiples of 7 up to 2000 run from 7 to 1995, which makes 285 rows. Row 2000 is not
    // among them and keeps "tail".
    QCOMPARE(command.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"标题\" = 'changed' WHERE rowid % 7 = 0")),
             285);
    view->close();
    view->open();
    view->setFilter(Filter::fieldContains(QStringLiteral("标题"), QStringLiteral("changed")));
    QCOMPARE(view->recordCount(), 285);

    view->setFilter(Filter::all());
    // The edit goes to the current row, which must be the first stored one once the filter is
    // lifted, as the check of the file's first title expects.
    view->edit();
    view->fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("ours"));
    view->post();
    QCOMPARE(memoTitlesInFile(path).first(), QStringLiteral("ours"));

    command.exec(QStringLiteral("DELETE FROM \"Quorrin\" WHERE rowid > 10"));
    // Deleting only marks pages as free; VACUUM rebuilds the file without them, so it really
    // becomes smaller than what the view read before. Rows 1 to 10 remain, the first with the
    // title posted above.
    command.exec(QStringLiteral("VACUUM"));
    view->close();
    view->open();
    QCOMPARE(view->recordCount(), 10);
    QCOMPARE(title(*view), QStringLiteral("ours"));
}

// This main function creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(DataFileTest)
#include "tst_datafile.moc"
