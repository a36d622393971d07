// A memo view opened in two phases: the list's fields first, the contents and marks read in the
// background by connections of their own. It must show what a view reading everything at once
// shows, lose nothing written meanwhile, and stop when closed.

#include "DataFixture.h"

#include <QTest>
#include <QThread>

using namespace fixture;

namespace {

const QString kContent = QStringLiteral("内容");
const QString kMark = QStringLiteral("筛选");

// Enough memos for several batches in each of the readers, with contents that differ per memo.
std::vector<Memo> manyMemos()
{
    std::vector<Memo> memos;
    for (int i = 0; i < 9000; ++i)
        memos.push_back({QStringLiteral("2024-%1-%2")
                             .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                         QStringLiteral("标题%1").arg(i * 7919 % 9000),
                         QStringLiteral("正文").repeated(1 + i % 40) +
                             (i % 13 == 0 ? QStringLiteral("钥匙") : QString()) + QString::number(i),
                         1 + i % 3, i % 5 == 0});
    return memos;
}

// The memo fields all read at open, as a view without deferred fields reads them.
std::unique_ptr<TableView> onePhaseView(Connection& connection)
{
    std::vector<FieldDef> fields = memoFields();
    for (FieldDef& f : fields)
        f.deferred = false;
    return std::make_unique<TableView>(QStringLiteral("Memos"), connection, Schema::memoTable, fields);
}

// The memo view as the program makes it, reading in the background at any size, and searching
// and working out pinyin keys on two threads, as it does at many rows.
std::unique_ptr<TableView> backgroundView(Connection& connection)
{
    auto view = memoView(connection);
    view->setBackgroundReadFrom(0);
    view->setSplitFrom(2);
    return view;
}

QStringList shown(TableView& view, const QString& field)
{
    const int f = view.fieldIndex(field);
    QStringList values;
    for (int row = 0; row < view.recordCount(); ++row)
        values << view.storedValueAt(row, f).toString();
    return values;
}

QList<qint64> shownRowids(const TableView& view)
{
    QList<qint64> ids;
    for (int row = 0; row < view.recordCount(); ++row)
        ids << view.rowIdAt(row);
    return ids;
}

} // namespace

class BackgroundReadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoPhasesShowWhatOnePhaseShows_data();
    void twoPhasesShowWhatOnePhaseShows();
    void writesDuringReadingAreKept_data();
    void writesDuringReadingAreKept();
    void storedValuesWrittenDuringReadingAreKept_data();
    void storedValuesWrittenDuringReadingAreKept();
    void searchesDuringReadingSeeEveryMemo();
    void closeAndCompactDuringReading();
    void closeWhileTitlesAreRanked();
    void waitWhoseProgressRunsTheEventLoop_data();
    void waitWhoseProgressRunsTheEventLoop();

private:
    // A copy of the file of many memos in dir, for a test that writes.
    QString copyOfFile(const QTemporaryDir& dir) const
    {
        const QString path = dir.filePath(QStringLiteral("copy.dat"));
        if (!QFile::copy(m_path, path))
            qFatal("cannot copy the test file");
        return path;
    }

    // A copy of the file of many memos and a view on it opened in two phases, its contents still
    // being read; or, not in the background, the memo view as the program makes it, which reads
    // this many memos' contents at open.
    struct Reading {
        QTemporaryDir dir;
        QString path;
        Connection connection;
        std::unique_ptr<TableView> view;
    };
    std::unique_ptr<Reading> openWhileReading(bool inBackground = true) const
    {
        auto reading = std::make_unique<Reading>();
        reading->path = copyOfFile(reading->dir);
        reading->connection.open(reading->path, key());
        reading->view = inBackground ? backgroundView(reading->connection) : memoView(reading->connection);
        reading->view->open();
        return reading;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

void BackgroundReadTest::initTestCase()
{
    m_path = freshFile(m_dir);
    Connection connection;
    connection.open(m_path, key());
    SqlCommand(connection).exec(QStringLiteral("BEGIN"));
    addMemos(connection, manyMemos());
    SqlCommand(connection).exec(QStringLiteral("COMMIT"));
}

void BackgroundReadTest::twoPhasesShowWhatOnePhaseShows_data()
{
    QTest::addColumn<QString>("file"); // as made, "no index", "negative rowids" or "missing dates"
    QTest::addColumn<QString>("sort");
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<int>("moveBy");

    const Filter inContent = Filter::fieldContains(kContent, QStringLiteral("钥匙"));
    QTest::newRow("stored order, all") << QString() << QString() << Filter::all() << 0;
    QTest::newRow("date desc, group, stored position")
        << QString() << QStringLiteral("日期 DESC") << Filter::group(2) << 700;
    QTest::newRow("title, title search")
        << QString() << QStringLiteral("标题 ASC")
        << Filter::fieldContains(QStringLiteral("标题"), QStringLiteral("标题1")) << 3;
    QTest::newRow("content search waits") << QString() << QStringLiteral("日期 ASC") << inContent << 40;
    QTest::newRow("combined, one group")
        << QString() << QString() << Filter::groupAndTitleOrContentContains(3, QStringLiteral("钥匙")) << 5;
    QTest::newRow("marked") << QString() << QStringLiteral("标题 DESC") << Filter::marked() << 100;
    QTest::newRow("sort by content") << QString() << QStringLiteral("内容 DESC;日期") << Filter::group(1)
                                     << 2999;
    QTest::newRow("no index: group") << QStringLiteral("no index") << QStringLiteral("日期 DESC")
                                     << Filter::group(2) << 700;
    QTest::newRow("no index: content search") << QStringLiteral("no index") << QString() << inContent << 10;
    // Rowids a damaged or hand-edited file may hold: stored order still puts them first.
    QTest::newRow("negative rowids: title")
        << QStringLiteral("negative rowids") << QStringLiteral("标题 ASC") << Filter::all() << 20;
    // The first phase reads the dates before and after a middle day on two connections: memos
    // without a date are on neither side of it, and must still be read.
    QTest::newRow("missing dates") << QStringLiteral("missing dates") << QStringLiteral("日期 ASC")
                                   << Filter::all() << 30;
}

void BackgroundReadTest::twoPhasesShowWhatOnePhaseShows()
{
    QFETCH(QString, file);
    QFETCH(QString, sort);
    QFETCH(Filter, filter);
    QFETCH(int, moveBy);

    QTemporaryDir dir;
    const QString path = copyOfFile(dir);
    if (file == QStringLiteral("no index")) {
        Database db(path, key());
        db.exec("DROP INDEX \"Quorrin_列表\"");
    } else if (file == QStringLiteral("negative rowids")) {
        Database db(path, key());
        db.exec("UPDATE \"Quorrin\" SET rowid = -rowid WHERE rowid % 7 = 0");
        // The two ends of the rowids' range, as far apart as rowids can be.
        db.exec("UPDATE \"Quorrin\" SET rowid = 9223372036854775807 WHERE rowid = 1");
        db.exec("UPDATE \"Quorrin\" SET rowid = -9223372036854775808 WHERE rowid = 2");
    } else if (file == QStringLiteral("missing dates")) {
        Database db(path, key());
        db.exec("UPDATE \"Quorrin\" SET \"日期\" = NULL WHERE rowid % 11 = 0");
    }
    Connection connection;
    connection.open(path, key());
    const auto run = [&](TableView& view) {
        view.setSort(sort);
        view.open();
        view.setFilter(filter);
        view.moveBy(moveBy);
    };
    auto expected = onePhaseView(connection);
    run(*expected);
    auto twoPhase = backgroundView(connection);
    run(*twoPhase);

    QCOMPARE(twoPhase->recordCount(), expected->recordCount());
    QVERIFY(expected->recordCount() > 0);
    QCOMPARE(shownRowids(*twoPhase), shownRowids(*expected));
    QCOMPARE(twoPhase->currentRow(), expected->currentRow());
    // The current memo's content is there at once, read or not.
    QCOMPARE(twoPhase->fieldByName(kContent).asString(), expected->fieldByName(kContent).asString());
    std::vector<std::pair<int, int>> progress;
    twoPhase->ensureContentsLoaded([&](int done, int total) { progress.emplace_back(done, total); });
    QVERIFY(twoPhase->contentsLoaded());
    QVERIFY(!progress.empty());
    QCOMPARE(progress.back(), std::make_pair(9000, 9000));
    QCOMPARE(shown(*twoPhase, kContent), shown(*expected, kContent));
    QCOMPARE(shown(*twoPhase, kMark), shown(*expected, kMark));
}

void BackgroundReadTest::writesDuringReadingAreKept_data()
{
    QTest::addColumn<bool>("inBackground");
    QTest::addColumn<bool>("afterReadersEnded");
    QTest::newRow("while the readers read") << true << false;
    QTest::newRow("read, not yet merged") << true << true;
    // The open reads the contents and works out the titles' pinyin itself, and the writes follow.
    QTest::newRow("read by the open") << false << false;
}

void BackgroundReadTest::writesDuringReadingAreKept()
{
    QFETCH(bool, inBackground);
    QFETCH(bool, afterReadersEnded);
    const auto reading = openWhileReading(inBackground);
    const QString& path = reading->path;
    TableView* view = reading->view.get();
    QCOMPARE(view->contentsLoaded(), !inBackground);
    // The old contents wait to be merged, without events that would merge them.
    while (afterReadersEnded && !view->backgroundReadEnded())
        QThread::msleep(5);
    // Written before anything read in the background was merged: the first row, the last one
    // (each reader's range ends there), a deleted one, and a new memo.
    const auto editContent = [&](int recNo, const QString& text) {
        view->moveTo(recNo);
        view->edit();
        view->fieldByName(kContent).setAsString(text);
        view->post();
    };
    // A title changed while the titles may still be ranked in the background.
    view->moveTo(2);
    view->edit();
    view->fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("啊，最前面"));
    view->post();
    editContent(1, QStringLiteral("改过的第一条"));
    editContent(9000, QStringLiteral("改过的最后一条"));
    editContent(4501, QStringLiteral("改过的中间一条"));
    view->moveTo(4500);
    view->deleteRecord();
    view->insert();
    view->fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("新的"));
    view->fieldByName(kContent).setAsString(QStringLiteral("新内容"));
    view->post();
    // Merged as the event loop would, and then the rest waited for.
    QCoreApplication::processEvents();
    view->ensureContentsLoaded();
    QCoreApplication::processEvents();

    QCOMPARE(view->recordCount(), 9000);
    QCOMPARE(shown(*view, kContent), columnInFile(path, Schema::memoTable, kContent));
    QCOMPARE(shown(*view, kMark), columnInFile(path, Schema::memoTable, kMark));
    QVERIFY(shown(*view, kContent).contains(QStringLiteral("改过的中间一条")));
    // Sorted by title as a view opened now on the file sorts.
    view->setSort(QStringLiteral("标题 ASC"));
    auto fresh = onePhaseView(reading->connection);
    fresh->setSort(QStringLiteral("标题 ASC"));
    fresh->open();
    QCOMPARE(shownRowids(*view), shownRowids(*fresh));
    // The titles' pinyin, worked out by the readers or the open, follows the title changed
    // meanwhile: found by its new title's, not by the old one's, which every other title shares.
    for (const QString& text : {QStringLiteral("zqm"), QStringLiteral("bt")}) {
        const Filter byPinyin = Filter::fieldContains(QStringLiteral("标题"), text);
        view->setFilter(byPinyin);
        fresh->setFilter(byPinyin);
        QVERIFY(view->recordCount() > 0);
        QCOMPARE(shownRowids(*view), shownRowids(*fresh));
    }
}

void BackgroundReadTest::storedValuesWrittenDuringReadingAreKept_data()
{
    writesDuringReadingAreKept_data();
}

// One field's values written into stored rows before the contents are merged: contents the readers
// bring later, and titles whose pinyin keys they work out.
void BackgroundReadTest::storedValuesWrittenDuringReadingAreKept()
{
    QFETCH(bool, afterReadersEnded);
    const auto reading = openWhileReading();
    TableView* view = reading->view.get();
    while (afterReadersEnded && !view->backgroundReadEnded())
        QThread::msleep(5);
    std::vector<TableView::StoredValue> contents;
    std::vector<TableView::StoredValue> titles;
    for (int row = 0; row < 9000; row += 1500) {
        contents.push_back({row, FieldValue::fromString(QStringLiteral("按字段改写%1").arg(row))});
        titles.push_back({row, FieldValue::fromString(QStringLiteral("最前面%1").arg(row))});
    }
    const int content = view->fieldIndex(kContent);
    QCOMPARE(view->writeStoredValues(content, contents), int(contents.size()));
    QCOMPARE(view->writeStoredValues(view->fieldIndex(QStringLiteral("标题")), titles), int(titles.size()));
    // Values the rows hold already are not written again.
    QCOMPARE(view->writeStoredValues(content, contents), 0);
    QCoreApplication::processEvents();
    view->ensureContentsLoaded();
    QCoreApplication::processEvents();
    view->reapply();

    const QStringList inFile = columnInFile(reading->path, Schema::memoTable, kContent);
    QCOMPARE(inFile[1500], QStringLiteral("按字段改写1500"));
    QCOMPARE(shown(*view, kContent), inFile);
    // Found by the new titles' pinyin, and only those.
    view->setFilter(Filter::fieldContains(QStringLiteral("标题"), QStringLiteral("zqm")));
    QCOMPARE(view->recordCount(), int(titles.size()));
}

void BackgroundReadTest::searchesDuringReadingSeeEveryMemo()
{
    const auto reading = openWhileReading();
    TableView* view = reading->view.get();
    // Issued at once after the open, while the contents are being read.
    view->setFilter(Filter::fieldContains(kContent, QStringLiteral("钥匙")));
    QCOMPARE(view->recordCount(), (9000 + 12) / 13);
    view->setFilter(Filter::groupAndTitleOrContentContains(2, QStringLiteral("钥匙")));
    const QStringList contents = columnInFile(reading->path, Schema::memoTable, kContent);
    int expected = 0;
    for (int i = 0; i < 9000; ++i)
        expected += i % 3 == 1 && contents[i].contains(QStringLiteral("钥匙"));
    QCOMPARE(view->recordCount(), expected);
}

void BackgroundReadTest::closeAndCompactDuringReading()
{
    QTemporaryDir dir;
    const QString path = copyOfFile(dir);
    const QStringList contents = columnInFile(path, Schema::memoTable, kContent);
    {
        // Closed, and destroyed with its connection, while the reading goes on.
        Connection connection;
        connection.open(path, key());
        auto view = backgroundView(connection);
        view->open();
        view->close();
        QVERIFY(view->contentsLoaded());
        view->open();
    }
    Connection connection;
    connection.open(path, key());
    auto view = backgroundView(connection);
    view->open();
    view->moveTo(20);
    view->edit();
    view->fieldByName(kContent).setAsString(QStringLiteral("压缩前改的"));
    view->post();
    // As the window compacts: the connection closes (its views with it), the file is rewritten,
    // and everything opens again.
    connection.close();
    Database(path, key()).exec("VACUUM");
    connection.open(path, key());
    view->open();
    view->ensureContentsLoaded();
    QStringList expected = contents;
    expected[19] = QStringLiteral("压缩前改的");
    QCOMPARE(shown(*view, kContent), expected);
}

// Closed at once after each open, while the titles are still being ranked on a thread of their
// own: the ranking ends before the titles it reads are freed. Long titles fill arena blocks of
// their own pages, given back to the system when freed, so a title read after that faults.
void BackgroundReadTest::closeWhileTitlesAreRanked()
{
    QTemporaryDir dir;
    const QString path = freshFile(dir);
    Connection connection;
    connection.open(path, key());
    std::vector<Memo> memos;
    for (int i = 0; i < 6000; ++i)
        memos.push_back({QStringLiteral("2024-01-01"),
                         QStringLiteral("长标题").repeated(100) + QString::number(i * 7919 % 6000), QString(),
                         1, false});
    SqlCommand(connection).exec(QStringLiteral("BEGIN"));
    addMemos(connection, memos);
    SqlCommand(connection).exec(QStringLiteral("COMMIT"));
    auto view = memoView(connection);
    for (int round = 0; round < 5; ++round) {
        view->open();
        view->close();
    }
    view->open();
    view->setSort(QStringLiteral("标题 ASC"));
    QCOMPARE(view->recordCount(), 6000);
    QVERIFY(title(*view).endsWith(QStringLiteral("0")));
}

void BackgroundReadTest::waitWhoseProgressRunsTheEventLoop_data()
{
    QTest::addColumn<bool>("reenter");
    // A modal progress dialog runs the event loop, where the queued merge ends the reading.
    QTest::newRow("events processed") << false;
    // Something run from that event loop waits for the contents too.
    QTest::newRow("wait entered again") << true;
}

// The window's progress shows a modal dialog whose updates run the event loop: the reading may end,
// and the readers go, in the middle of a wait for them.
void BackgroundReadTest::waitWhoseProgressRunsTheEventLoop()
{
    QFETCH(bool, reenter);
    const QStringList contents = columnInFile(m_path, Schema::memoTable, kContent);
    for (int round = 0; round < 5; ++round) {
        const auto reading = openWhileReading();
        TableView& view = *reading->view;
        int calls = 0;
        int nested = 0;
        view.ensureContentsLoaded([&](int done, int total) {
            QVERIFY(done <= total);
            ++calls;
            QCoreApplication::processEvents();
            if (reenter && nested++ == 0)
                view.ensureContentsLoaded();
            QCoreApplication::processEvents();
        });
        QVERIFY(calls > 0);
        QVERIFY(view.contentsLoaded());
        QVERIFY(view.backgroundReadEnded());
        QCOMPARE(shown(view, kContent), contents);
    }
}

QTEST_GUILESS_MAIN(BackgroundReadTest)
#include "tst_backgroundread.moc"
