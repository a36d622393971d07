// Where the data file lives, how a fresh one is made, how opening a file that is missing, keyed
// otherwise, foreign or incomplete fails without touching it, and how a file's key is derived once
// for every connection to it.

#include "DataFile.h"
#include "DataFixture.h"
#include "FileKey.h"

#include <QTest>
#include <sys/stat.h>

using namespace fixture;

// The tests that touch the disk each make their own temporary folder, so nothing passes from one
// to the next and they can run in any order. A slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row.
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
    void keyDerivation_data();
    void keyDerivation();
    void derivedKeyOpensEveryConnection_data();
    void derivedKeyOpensEveryConnection();
};

void DataFileTest::pathFor_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("ending"); // empty: the default ending
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "/x/a.exe" << QString() << "/x/a.dat";
    QTest::newRow("no extension") << "/x/quorrin" << QString() << "/x/quorrin.dat";
    // The dot must be looked for in the last path component only: cutting at the last dot of the
    // whole path would give "/x.dat" here.
    QTest::newRow("dot in folder only") << "/x.y/quorrin" << QString() << "/x.y/quorrin.dat";
    // The ending is handed over without its dot, which pathFor() puts in itself: "/x/a.exe" with
    // "da_" becomes "/x/a.da_".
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
    // An empty ending picks the one-argument call, so the default ending is tested as callers get
    // it and an empty string is never passed on.
    QCOMPARE(ending.isEmpty() ? DataFile::pathFor(program) : DataFile::pathFor(program, ending), expected);
}

void DataFileTest::createFreshMakesPrivateKeyedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    DataFile::createFresh(path, key(), QStringLiteral("tester"), QStringLiteral("digest"));
    // The data file must be the only entry: a journal or temporary file left behind would show up
    // here.
    QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("quorrin.dat")});

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for group and others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    // Nothing readable at rest: neither the SQLite header nor the stored names.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("全部").toUtf8()));
    QVERIFY(!bytes.contains("tester"));

    // The checks above would also pass for a file of noise, so it is opened again with the same
    // key and its tables are read back through views.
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
    // Right after open() the view stands on its first record, which has to be the group with fz 0.
    QCOMPARE(groups->fieldByName(QStringLiteral("fz")).asInteger(), 0);
    QCOMPARE(groups->fieldByName(QStringLiteral("分组")).asString(), QStringLiteral("全部"));
    QStringList names;
    // The loop begins with next() because the first record was checked above; of 3 records, 2 are
    // left to collect. None of them may have fz 0 as well.
    for (groups->next(); !groups->eof(); groups->next()) {
        QVERIFY(groups->fieldByName(QStringLiteral("fz")).asInteger() != 0);
        names << groups->fieldByName(QStringLiteral("分组")).asString();
    }
    QCOMPARE(names.size(), 2);
    QVERIFY(!names.contains(QStringLiteral("全部")));
    // The names of the other two groups are left open; they only have to be different and not
    // empty.
    QVERIFY(names[0] != names[1]);
    QVERIFY(!names[0].isEmpty() && !names[1].isEmpty());
}

void DataFileTest::createFreshRefusesExistingFile_data()
{
    QTest::addColumn<bool>("dataFile");
    QTest::newRow("other file") << false;
    QTest::newRow("data file") << true;
}

// Takes the bytes before the call and compares them after it, so a refusal that first truncated or
// rewrote the file would fail. Foreign content and a real data file must both be refused.
void DataFileTest::createFreshRefusesExistingFile()
{
    QFETCH(bool, dataFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
    if (dataFile) {
        freshFile(dir);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file object ends with this block, which writes out its buffer before the bytes are
        // read below.
        file.write("keep me");
    }
    const QByteArray before = fileBytes(path);
    // errorOf() hands back the marker "<no error>" when nothing was thrown. The test asks only for
    // some error, whatever its wording.
    QVERIFY(errorOf([&] {
                DataFile::createFresh(path, key(), QStringLiteral("other"), QStringLiteral("x"));
            }) != QStringLiteral("<no error>"));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("quorrin.dat")});
}

// SQLite's plain open creates a file that is missing, so both ways in, Database with OpenExisting
// and Connection::open(), have to fail and leave the folder empty. An empty file left here could
// later be taken for the data file.
void DataFileTest::openingMissingFileCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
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
    // The key is right in this row, so the connection opens and the failure comes only when the
    // view looks for its table.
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
        // This connection closes at the end of the block, before the bytes are taken, so dropping
        // the table belongs to the "before" state and not to the failed open.
        Connection connection;
        connection.open(path, key());
        SqlCommand(connection).exec(QStringLiteral("DROP TABLE \"分组\""));
    } else {
        QFile foreign(path);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        // The line is 37 bytes long, less than SQLite's 100-byte database header; repeated 200
        // times it makes 7400 bytes, more than a header. Both lengths must end in the same error.
        const QByteArray line = "Quorrin memo export, not a database.\n";
        foreign.write(file == QLatin1String("short foreign") ? line : line.repeated(200));
    }
    const QByteArray before = fileBytes(path);
    const QStringList entries = entriesOf(dir);

    // Opening the connection and the view are one step here, since the rows fail at different
    // points. Both objects are gone when the lambda ends, so anything their closing did to the
    // file is seen by the comparisons below.
    const QString error = errorOf([&] {
        Connection connection;
        connection.open(path, openKey);
        auto groups = groupView(connection);
        groups->open();
    });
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
    Connection ours;
    ours.open(path, key());
    auto view = memoView(ours);
    view->open();
    QCOMPARE(view->recordCount(), 0);

    Connection other;
    other.open(path, key());
    SqlCommand command(other);
    std::vector<Memo> memos;
    // Row i gets rowid i + 1 in the empty table, so "t1999" is rowid 2000. Each text has over 200
    // characters, about 600 bytes in UTF-8, which makes the file larger than a megabyte.
    for (int i = 0; i < 2000; ++i)
        memos.push_back({QStringLiteral("2024-01-01"), QStringLiteral("t%1").arg(i),
                         QStringLiteral("内容").repeated(100) + QString::number(i), 1, false});
    // One transaction around all the inserts makes the 2000 rows appear to the other connection in
    // a single commit, and spares a commit for each row.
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
        // The block ends the statement before the other connection writes again: a SELECT stopped
        // on a row can keep a read lock that stands in the way of that write.
        Statement select(ours.database(),
                         QStringLiteral("SELECT \"标题\" FROM \"Quorrin\" WHERE rowid = 2000"));
        QVERIFY(select.step());
        QCOMPARE(select.columnText(0), QStringLiteral("tail"));
    }
    // Read from the last page down, as an integrity check reads the file: every page as stored,
    // and as the other connection changed it.
    const auto titlesDownwards = [&] {
        Statement select(ours.database(),
                         QStringLiteral("SELECT \"标题\" FROM \"Quorrin\" ORDER BY rowid DESC"));
        QStringList titles;
        while (select.step())
            titles << select.columnText(0);
        return titles;
    };
    QStringList downwards = titlesDownwards();
    QCOMPARE(downwards.size(), 2000);
    // Position n in this list is rowid 2000 - n with the title t(1999 - n): position 1000 is rowid
    // 1000, "t999". The first entry is the exception, renamed to "tail" above.
    QCOMPARE(downwards.first(), QStringLiteral("tail"));
    QCOMPARE(downwards.last(), QStringLiteral("t0"));
    QCOMPARE(downwards[1000], QStringLiteral("t999"));
    {
        Statement check(ours.database(), QStringLiteral("PRAGMA quick_check"));
        QVERIFY(check.step());
        QCOMPARE(check.columnText(0), QStringLiteral("ok"));
    }

    // The multiples of 7 up to 2000 end at 1995 = 285 * 7, hence 285 changed rows.
    QCOMPARE(command.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"标题\" = 'changed' WHERE rowid % 7 = 0")),
             285);
    downwards = titlesDownwards();
    QCOMPARE(downwards.count(QStringLiteral("changed")), 285);
    // Position 1 is rowid 1999, which leaves 4 when divided by 7, so this row must have kept its
    // title among the changed ones.
    QCOMPARE(downwards[1], QStringLiteral("t1998"));
    view->close();
    view->open();
    view->setFilter(Filter::fieldContains(QStringLiteral("标题"), QStringLiteral("changed")));
    QCOMPARE(view->recordCount(), 285);

    view->setFilter(Filter::all());
    // With the filter lifted the view has to stand on the first record again, because the edit is
    // expected in the first title of the file.
    view->edit();
    view->fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("ours"));
    view->post();
    QCOMPARE(memoTitlesInFile(path).first(), QStringLiteral("ours"));

    // Deleting leaves rowids 1 to 10, and VACUUM rewrites the file without the freed pages. Pieces
    // read ahead from the larger file must not be used any more, while the first row keeps the
    // title written through our view.
    command.exec(QStringLiteral("DELETE FROM \"Quorrin\" WHERE rowid > 10"));
    command.exec(QStringLiteral("VACUUM"));
    view->close();
    view->open();
    QCOMPARE(view->recordCount(), 10);
    QCOMPARE(title(*view), QStringLiteral("ours"));
}

void DataFileTest::keyDerivation_data()
{
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("kdfIter");
    // Written as 64 hex digits for 32 bytes. SHA-1 yields 20 bytes at a time, so a key takes two
    // blocks of PBKDF2 output, the second cut to 12 bytes.
    QTest::addColumn<QByteArray>("key");
    // RFC 6070's cases carried on to the 32 bytes the file's key has (the first 20, 25 or 16 bytes
    // are the RFC's), and a passphrase longer than a hash block (hashed first).
    QTest::newRow("1 iteration") << QByteArray("password") << QByteArray("salt") << 1
                                 << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6"
                                               "e0f0eb94fe8fc46bdc637164");
    QTest::newRow("2 iterations") << QByteArray("password") << QByteArray("salt") << 2
                                  << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"
                                                "cae93136266537a8d7bf4b76");
    QTest::newRow("4096 iterations") << QByteArray("password") << QByteArray("salt") << 4096
                                     << QByteArray("4b007901b765489abead49d926f721d065a429c1"
                                                   "2e463f6c4cd79401085b03db");
    QTest::newRow("long passphrase and salt")
        << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt")
        << 4096
        << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"
                      "b6b89a48612c5a");
    // The lengths are given because a QByteArray made from a plain C string stops at the first
    // NUL, which would leave just "pass" and "sa".
    QTest::newRow("NUL inside") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
                                << QByteArray("56fa6aa75548099dcc37d7f03425e0c3"
                                              "7f1c42b2e380c9bcd397764eb05be64a");
    QTest::newRow("passphrase over a block")
        << QByteArray(100, 'k') << QByteArray("0123456789abcdef") << 1000
        << QByteArray("40ee3fc7cdd1bc6801158f91db018cbcdc5f6561d82bbec1ce8d5928a674c9fc");
    // Keys as earlier releases derived them, so that files they keyed keep opening from the derived
    // key: the default built-in key and a password at their costs, and the empty passphrase and salt.
    QByteArray salt;
    // Sixteen bytes, 0 to 15, the same length as the salt of a real file.
    for (int i = 0; i < 16; ++i)
        salt.append(char(i));
    // The cost comes from the constant but the expected key is fixed, so a change to
    // defaultKdfIter fails this row; passwordKdfIter is pinned the same way in the next one.
    QTest::newRow("built-in key") << QByteArray("kqlmtpxcvnhfarsoue") << salt << FileKey::defaultKdfIter
                                  << QByteArray(
                                         "943b8331c450aec14fee4eeb1e734ec43f5c1fcf344c4dc30bbe44a2b0122db7");
    QTest::newRow("password key") << QStringLiteral("中文密码").toUtf8() << salt << FileKey::passwordKdfIter
                                  << QByteArray(
                                         "c726cc05e757ae9e47f7c720a876c29c39cafcc7970446cd3314ff8e420fdaa5");
    QTest::newRow("empty passphrase")
        << QByteArray() << salt << FileKey::defaultKdfIter
        << QByteArray("7ea19d4d954c56f08dfd57511d0156972734f5ce4eab7be1bc2e1dba806e3224");
    QTest::newRow("empty salt") << QByteArray("password") << QByteArray() << 4096
                                << QByteArray(
                                       "546878f250c3baf85d44fbf77435a03828811dfb84cb1d129ae3567795158ecf");
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 1
                                << QByteArray(
                                       "1e437a1c79d75be61e91141dae20affc4892cc99abcc3fe753887bccc8920176");
}

void DataFileTest::keyDerivation()
{
    QFETCH(QByteArray, passphrase);
    QFETCH(QByteArray, salt);
    QFETCH(int, kdfIter);
    // This local name hides the fixture's key() for the rest of the function.
    QFETCH(QByteArray, key);
    FileKey fileKey(passphrase, kdfIter);
    fileKey.deriveFor(salt);
    QCOMPARE(fileKey.keySpec(), "x'" + key + "'");
    // An empty salt still yields a key, yet isDerivedFor() must answer false for it, so such a key
    // never counts as ready for use.
    QCOMPARE(fileKey.isDerivedFor(salt), !salt.isEmpty());
    // Derived again, for another salt and back, it is the same key.
    fileKey.deriveFor(QByteArray("another salt...."));
    // Shows that the second derivation replaced the first; otherwise the last comparison would
    // pass without anything having been derived again.
    QVERIFY(fileKey.keySpec() != "x'" + key + "'");
    fileKey.deriveFor(salt);
    QCOMPARE(fileKey.keySpec(), "x'" + key + "'");
}

void DataFileTest::derivedKeyOpensEveryConnection_data()
{
    QTest::addColumn<QString>("password"); // empty: the built-in key
    QTest::newRow("built-in key") << QString();
    QTest::newRow("password") << QStringLiteral("中文密码");
}

void DataFileTest::derivedKeyOpensEveryConnection()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keyed.dat"));
    // One key object creates the file, opens it, and later creates its successor, so a difference
    // in outcome can only come from the file's salt.
    const FileKey key = FileKey::forPassword(password);
    {
        Database db(path, key, Database::Mode::Create);
        db.exec("CREATE TABLE t (x)");
        db.exec("INSERT INTO t VALUES (42)");
    }
    Connection connection;
    connection.open(path, key);
    // The connection keeps the key it derived, and hands it to further connections as it is.
    const QByteArray salt = Database::saltOf(path);
    QCOMPARE(salt.size(), 16);
    QVERIFY(connection.key().isDerivedFor(salt));
    QVERIFY(connection.key() == key);
    // The x'...' form is SQLCipher's notation for a raw key, which it uses without running the
    // derivation again.
    QVERIFY(connection.key().keySpec().startsWith("x'"));
    Database second(path, connection.key());
    Statement select(second, QStringLiteral("SELECT x FROM t"));
    QVERIFY(select.step());
    QCOMPARE(select.columnInt(0), 42);
    // Another passphrase derives another key, which the file refuses as a wrong key.
    Connection wrong;
    try {
        wrong.open(path, FileKey::forPassword(QStringLiteral("别的密码")));
        // QFAIL reports and leaves the function; it is reached only when open() did not throw.
        // Some other DataError would be caught below but fail the isWrongKey() check.
        QFAIL("a wrong password opened the file");
    } catch (const DataError& e) {
        QVERIFY(FileKey::isWrongKey(e));
    }
    // A file given a new salt (another file under the same name) is opened by the passphrase.
    QVERIFY(QFile::remove(path));
    {
        // Creating the file anew draws a new salt, so the same passphrase now leads to a different
        // derived key.
        Database db(path, key, Database::Mode::Create);
        db.exec("CREATE TABLE t (x)");
    }
    QVERIFY(!connection.key().isDerivedFor(Database::saltOf(path)));
    // The key still carries what was derived for the old salt, which no longer fits. The
    // constructor has to go back to the passphrase; an exception from it would fail the test.
    Database third(path, connection.key());
}

QTEST_GUILESS_MAIN(DataFileTest)
#include "tst_datafile.moc"
