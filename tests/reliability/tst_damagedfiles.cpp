/*
 * Starts the real program on data files damaged beforehand and checks what the user sees and what
 * is left on disk. Damaged rows must still give a usable window. A file that does not open must
 * end in a login prompt or one error box, unless a backup can be restored. Each case damages the
 * file, takes its contents or bytes as the reference, launches, checks, and reads the file again;
 * the reference has to be taken before the launch. Form_qrn is the global main window that the
 * launch fills, and cleanup() deletes it between cases.
 */
#include "Advice.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DamagedFile.h"
#include "DataKey.h"
#include "FileCheck.h"
#include "HostileStart.h"
#include "LockedLogin.h"
#include "ModalAnswerer.h"
#include "PasswordDigest.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <functional>
#include <sqlcipher/sqlite3.h>

namespace {

// Damages the keyed data file through SQL before the start.
using Damage = std::function<void(const TestDataFile&)>;
// Checks what the main window shows once it is up.
using Expect = std::function<void()>;

// The settings fields that closing the window writes.
const QStringList kWrittenOnClose = {"索引", "指针", "Left", "Top", "W", "H", "day"};

} // namespace

// Test data columns travel inside a QVariant, so both function types must be known to the
// meta-type system, and the macro has to stand at global scope. The two signatures differ; with
// the same one twice, a single type would be declared twice.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(Expect)

// Damaged data, each case through the real start-up: rows and settings a damaged file holds, and
// files that do not open at all. The program either works sensibly or refuses with a clear message
// and ends, never crashes, and leaves the file as it was apart from what closing saves (the view
// settings). A damaged file with a sound backup is replaced by the backup the user chose, and kept
// beside it as it was.
class tst_damagedfiles : public QObject {
    Q_OBJECT

    int m_tried = 0;
    // m_tried goes up at the start of a case, the other three on the last line of theirs. A case
    // that stops early therefore shows up in the final line as a gap between the tried number and
    // the sum of the rest.
    int m_opened = 0;
    int m_refused = 0;
    int m_restored = 0;

    // The window is usable: at least its smallest size, on the screen, and every view shows what
    // the file holds.
    static void checkWindowSane(const TestDataFile& file)
    {
        // A failed QVERIFY here leaves only this helper, not the test that called it, so the
        // caller has to ask currentTestFailed() if it must stop.
        QVERIFY(Form_qrn->width() >= Form_qrn->minimumWidth());
        QVERIFY(Form_qrn->height() >= Form_qrn->minimumHeight());
        // The upper bound catches a stored size that was taken as it stands, such as W =
        // 2147483647 in the "32-bit extremes" case.
        QVERIFY(Form_qrn->width() <= 16384 && Form_qrn->height() <= 16384);
        // One overlapping corner is enough; a stored Left of -100000 used unchanged would leave no
        // overlap and fail.
        QVERIFY(Form_qrn->frameGeometry().intersects(Form_qrn->screen()->availableGeometry()));
        FileCheck check(file.dataPath());
        for (TableView* view : {Form_qrn->ADOTable_yhb, Form_qrn->ADOTable_chshh, Form_qrn->ADOTable_qrn,
                                Form_qrn->ADOTable_fz, Form_qrn->ADOTable_zhdfz}) {
            // The rows are read from the file on their own and compared with the view, so an empty
            // string means they agree; otherwise the text becomes the failure message.
            const QString mismatch = check.viewMismatch(*view);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // After closing: memos, groups and the account exactly as before; of the settings row only
    // the fields closing writes, and those the case names, may differ.
    static void checkUnchanged(const FileContents& before, const FileContents& after,
                               const QStringList& mayChange)
    {
        QCOMPARE(after.integrity, QString("ok"));
        for (const QString& table : {DataFile::accountTable, DataFile::memoTable, DataFile::groupTable})
            QVERIFY2(after.tables[table] == before.tables[table], qPrintable(table + " changed"));
        const Rows& was = before.tables[DataFile::settingsTable];
        const Rows& now = after.tables[DataFile::settingsTable];
        // This must come before the loop below: the loop runs over the new rows and indexes the
        // old ones by the same number, so an added row would read past the end.
        QCOMPARE(now.size(), was.size());
        const std::vector<FieldDef> fields = DataFile::settingsFields();
        for (qsizetype row = 0; row < now.size(); ++row)
            for (size_t i = 0; i < fields.size(); ++i) {
                const QString& name = fields[i].name;
                if (kWrittenOnClose.contains(name) || mayChange.contains(name))
                    continue;
                // Field i of the definition list stands in column i + 1 of a row, so column 0 is
                // left out of the comparison.
                QVERIFY2(now[row][i + 1] == was[row][i + 1],
                         qPrintable(QString("settings field %1 changed from '%2' to '%3'")
                                        .arg(name, was[row][i + 1].toString(), now[row][i + 1].toString())));
            }
    }

private slots:
    // Qt Test calls this before each data row, not once per test function.
    void init() { failOnBrokenPainting(); }

    // Runs after each data row, also after one that a check cut short, so that no window reaches
    // the next launch. After a refused start the pointer is null and the delete does nothing.
    // unopenableFile() checks for null, so the pointer must be null again once a window is gone.
    void cleanup() { delete Form_qrn; }

    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: damaged files: %d cases tried: %d started and worked, %d refused with a clear "
              "message, %d damaged files restored from a backup at the start and kept beside it whole; "
              "nothing the user did not change was written",
              m_tried, m_opened, m_refused, m_restored);
    }

    void damagedRowsStart_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<QStringList>("mayChange");
        // The statements are captured by value because the returned function runs in
        // damagedRowsStart(), long after this one has returned; a reference would dangle by then.
        const auto sql = [](const QString& statements) -> Damage {
            return [statements](const TestDataFile& file) {
                file.exec(statements);
            };
        };
        // Expect is called in each case without a test for emptiness, and calling an empty
        // std::function throws, so a case with nothing special to check passes this one.
        const Expect none = [] {
        };

        QStringList allNull;
        // The SET list is built from the field definitions, so a field added there is covered here
        // without a change. The names are quoted as identifiers.
        for (const FieldDef& f : DataFile::settingsFields())
            allNull << QString("\"%1\" = NULL").arg(f.name);
        QTest::newRow("settings: every field NULL")
            << sql("UPDATE 初始化 SET " + allNull.join(", "))
            << Expect([] {
                   QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("全部"));
                   QCOMPARE(shownTitles(), (QStringList{"a", "b", "c"}));
                   QCOMPARE(Form_qrn->DBComboBox_sszd->currentText(), QString("标题"));
                   QCOMPARE(Form_qrn->DBEdit_ssnr->text(), QString());
               })
            // A missing group choice is shown as "全部" and stored as its number; a missing word
            // wrap reads as off, which differs from the design state, so it is written back as off.
            << QStringList{"分组", "自动换行"};
        // The position, the sizes and the day are all rewritten on closing, so the list of further
        // changes stays empty. The day has no lower limit here: -2147483648 is shown as it is.
        QTest::newRow("settings: negative sizes and position")
            << sql("UPDATE 初始化 SET Left = -100000, Top = -5, W = -878, H = -1, day = -2147483648")
            << Expect([] { QCOMPARE(Form_qrn->SpinEdit_day->value(), INT_MIN); }) << QStringList();
        QTest::newRow("settings: 32-bit extremes")
            << sql("UPDATE 初始化 SET Left = 2147483647, Top = -2147483648, W = 2147483647, H = 2147483647, "
                   "指针 = 2147483647, day = 2147483647")
            << Expect([] {
                   // The stored record number 2147483647 lies far past the two memos shown, so the
                   // last of them, record 2, becomes current.
                   QCOMPARE(memoView()->recNo(), 2);
                   QCOMPARE(Form_qrn->SpinEdit_day->value(), INT_MAX);
               })
            << QStringList();
        QTest::newRow("settings: beyond 32 bits, reals and text")
            << sql("UPDATE 初始化 SET Left = 9223372036854775807, Top = 1e300, W = '宽', H = -9e18, "
                   "指针 = -9223372036854775808, day = 99999999999")
            // Numbers beyond an int are taken as its end, not wrapped around.
            << Expect([] {
                   // The other end: a stored record number below 1 gives the first record.
                   QCOMPARE(memoView()->recNo(), 1);
                   QCOMPARE(Form_qrn->SpinEdit_day->value(), INT_MAX);
               })
            << QStringList();
        // There is no value to look for: the case passes if the window comes up sane and closes
        // without a message. The font fields are not among those closing writes, so 'fpWobbly' and
        // the rest must still be in the row afterwards.
        QTest::newRow("settings: unknown pitch, extreme font")
            << sql("UPDATE 初始化 SET Pitch = 'fpWobbly', Name = NULL, Height = -2147483648, Size = 0, "
                   "Charset = 99999, Color = -9223372036854775808, fsBold = 'yes', fsItalic = NULL")
            << none << QStringList();
        QTest::newRow("settings: huge font size")
            << sql("UPDATE 初始化 SET Size = 2147483647, Name = 'No Such Face " + QString(300, 'x') + "'")
            << none << QStringList();
        // The quote and the DROP TABLE are ordinary text inside the SQL literal and end up in the
        // field. Were they run as SQL when the grid is sorted, the comparison of the memo table
        // after closing would fail.
        QTest::newRow("settings: garbage sort specs")
            << sql("UPDATE 初始化 SET 索引 = '\"; DROP TABLE Quorrin; -- ,,;; 标题 ASC DESC; 日期 sideways; "
                   "rowid DESC; 内容 ASC'")
            << Expect([] {
                   // Only the one key that names a shown field sorts; the titles carry no mark.
                   QCOMPARE(shownTitles(), (QStringList{"a", "b"}));
                   const QAbstractItemModel* grid = Form_qrn->DBGrid_bg->model();
                   QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QString("日期"));
                   QCOMPARE(grid->headerData(1, Qt::Horizontal).toString(), QString("标题"));
               })
            << QStringList();
        // The second argument of repeated() is the length in characters, not the number of copies:
        // the key has 8 characters, so 200000 make 25000 equal keys. They must act as one
        // descending key; if each repeat turned the order round, an even number would give a, b.
        QTest::newRow("settings: long sort spec")
            << sql("UPDATE 初始化 SET 索引 = '" + repeated("标题 DESC;", 200000) + "'") << Expect([] {
                   QCOMPARE(shownTitles(), (QStringList{"b", "a"}));
               })
            << QStringList();
        // The stored name begins with a real field name but is not one, so the box falls back to
        // 标题, as it does for NULL. The search text is a blob that is not valid UTF-8.
        QTest::newRow("settings: garbage search field and text")
            << sql("UPDATE 初始化 SET 搜索字段 = '" + repeated("标题", 100000) + "', 搜索内容 = X'00FFFE80'")
            << Expect([] { QCOMPARE(Form_qrn->DBComboBox_sszd->currentText(), QString("标题")); })
            << QStringList();
        QTest::newRow("settings: group number no group holds")
            << sql("UPDATE 初始化 SET 分组 = 256") << Expect([] {
                   QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("全部"));
                   QCOMPARE(shownTitles(), (QStringList{"a", "b", "c"}));
                   QVERIFY(!Form_qrn->canAdd);
               })
            << QStringList{"分组"};
        // Memo c and the setting both carry 99999999999, which needs more than 32 bits. Cut to 32
        // bits on one side of the lookup only, it would become 1215752191 and find neither the
        // group nor the memo.
        QTest::newRow("groups: numbers outside 0..255")
            << sql("INSERT INTO 分组 VALUES (-1, '负'), (256, '大'), (99999999999, '巨'), (NULL, NULL), "
                   "('七', '字'); UPDATE Quorrin SET 分组 = 99999999999 WHERE 标题 = 'c'; "
                   "UPDATE 初始化 SET 分组 = 99999999999")
            << Expect([] {
                   QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("巨"));
                   QCOMPARE(shownTitles(), QStringList{"c"});
               })
            << QStringList();
        // Number 1 now belongs to two groups. The one that was there first gives the name, and
        // each memo is still listed once; joining memos to groups by number would list a and b
        // twice.
        QTest::newRow("groups: a number held twice")
            << sql("INSERT INTO 分组 VALUES (1, '重复'), (2, '又一个')") << Expect([] {
                   QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("工作"));
                   QCOMPARE(shownTitles(), (QStringList{"a", "b"}));
               })
            << QStringList();
        // A count of 0 also says that no 全部 entry is added when the table is empty.
        QTest::newRow("groups: no rows at all")
            << sql("DELETE FROM 分组") << Expect([] { QCOMPARE(Form_qrn->DBLookupComboBox_fz->count(), 0); })
            << QStringList();
        QTest::newRow("memos: NULL and malformed dates, sorted by date")
            << sql("UPDATE 初始化 SET 分组 = 0, 索引 = '日期 ASC'; DELETE FROM Quorrin; "
                   "INSERT INTO Quorrin (日期, 标题, 内容, 分组, 筛选) VALUES "
                   "(NULL, 'null', '', 1, 0), ('2024-13-45', 'month 13', '', 1, 0), "
                   "('yesterday', 'word', '', 1, 0), ('', 'empty', '', 1, 0), "
                   "(20240501, 'number', '', 1, 0), (2.5, 'real', '', 1, 0), "
                   "('2024-02-30', 'feb 30', '', 1, 0), (X'FF00', 'blob', '', 1, 0), "
                   "('2024-05-01', 'may', '', 1, 0), ('0000-00-00', 'zero', '', 1, 0), "
                   "('2024-04-01 12:00', 'april', '', 1, 0)")
            << Expect([] {
                   // All 11 inserted rows must be shown, whatever their date holds. Of the order,
                   // only the two proper dates are checked; where the odd values land is left
                   // open.
                   QCOMPARE(memoView()->recordCount(), 11);
                   const QStringList titles = shownTitles();
                   QVERIFY(titles.indexOf("april") < titles.indexOf("may"));
                   // The date of the current record is not a usable one and has to read as a null
                   // QDate, not as some made-up day.
                   QCOMPARE(memoView()->fieldByName("日期").asDate(), QDate());
               })
            << QStringList();
        // The three memos of baseMemos() stay and three are added, hence 6. Group 0 in the
        // settings shows the memos of every group, so the rows with a NULL or 'one' as group count
        // too.
        QTest::newRow("memos: NULL and odd values in every field")
            << sql("UPDATE 初始化 SET 分组 = 0, 索引 = '标题 DESC'; "
                   "INSERT INTO Quorrin (日期, 标题, 内容, 分组, 筛选) VALUES "
                   "(NULL, NULL, NULL, NULL, NULL), ('2024-01-01', X'00FF', X'C0AF', 'one', 'maybe'), "
                   "('2024-01-02', 3.25, -7, 1.5, 2)")
            << Expect([] { QCOMPARE(memoView()->recordCount(), 6); }) << QStringList();
        // Text made from a plain C string ends at its first NUL, so the literals go through nul(),
        // which keeps what follows. The checks then look behind the NUL: "inside" in the title and
        // "\tc" at the end of the memo box.
        QTest::newRow("memos: newlines and NUL characters") << Damage([](const TestDataFile& file) {
            file.setMemos({{"2024-05-01", QString("first\nsecond\r\nthird\rfourth"), nul("a\0b\r\n\tc"), 1},
                           {"2024-05-02", nul("nul\0inside"), nul("\0\0\0"), 1},
                           {"2024-05-03", QString::fromUtf16(u"\u2028sep\u2029"), "", 1}});
        }) << Expect([] {
            QCOMPARE(memoView()->recordCount(), 3);
            QCOMPARE(shownTitles()[1], nul("nul\0inside"));
            QVERIFY(Form_qrn->DBMemo_nr->toPlainText().endsWith("\tc"));
        }) << QStringList();
        QTest::newRow("memos: 1 MB title, 10 MB content") << Damage([](const TestDataFile& file) {
            file.setMemos(
                {{"2024-05-01", repeated("标题很长", 1 << 20), repeated("内容 line\n", 10 << 20), 1},
                 {"2024-05-02", "short", repeated("x", 10 << 20), 1}});
        }) << Expect([] {
            // Sizes are compared exactly, so a limit anywhere between file and window shows up:
            // 1048576 characters of title and 10485760 of content, the last line break included.
            QCOMPARE(memoView()->fieldByName("标题").asString().size(), qsizetype(1 << 20));
            QCOMPARE(Form_qrn->DBMemo_nr->toPlainText().size(), qsizetype(10 << 20));
        }) << QStringList();
    }
    void damagedRowsStart()
    {
        QFETCH(Damage, damage);
        QFETCH(Expect, expect);
        QFETCH(QStringList, mayChange);
        ++m_tried;
        TestDataFile file;
        baseMemos(file);
        damage(file);
        // Taken after the damage and before the start: the reference is the damaged state, since
        // the program must not quietly repair rows either.
        const FileContents before = FileCheck(file.dataPath()).contents();
        RecordingPresenter boxes;
        launchShown(file, boxes);
        // launchShown() does its checks inside a helper, where a failure returns only from the
        // helper. Without this test the next lines would use a Form_qrn that may be null.
        if (QTest::currentTestFailed())
            return;
        checkWindowSane(file);
        expect();
        if (QTest::currentTestFailed())
            return;
        // Closing writes the view settings, so the file can be compared only after this. The box
        // log is also read after it, which covers messages from both the start and the closing.
        QVERIFY(closeMain());
        QVERIFY2(boxes.log.isEmpty(), qPrintable(message(boxes)));
        checkUnchanged(before, FileCheck(file.dataPath()).contents(), mayChange);
        // Only the data file is there: no journal or temporary file was left behind.
        QCOMPARE(QDir(file.dir()).entryList(QDir::Files), QStringList{QFileInfo(file.dataPath()).fileName()});
        ++m_opened;
    }

    void unopenableFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // Empty: what no key opens may be a file locked with a password, so the login asks for one.
        QTest::newRow("random bytes") << "random"
                                      << "";
        QTest::newRow("wrong key") << "key"
                                   << "";
        // What the user can do comes first, then the engine's text and the file ("%1").
        const QString malformed = adviceFor(SQLITE_CORRUPT) + "\ndatabase disk image is malformed\n%1";
        // SQLite takes a file of no bytes for a new, empty database, whatever the key. Opening
        // therefore succeeds, and the first query fails for want of its table.
        QTest::newRow("truncated to nothing")
            << "empty" << adviceFor(SQLITE_ERROR) + "\nno such table: 用户表\n%1";
        // Only 512 of the 1024 bytes of the first page are left, so the key cannot be confirmed
        // and the file looks like one locked with another key.
        QTest::newRow("truncated inside the first page") << "first page"
                                                         << "";
        // The first page is whole here, so the key fits and there is no reason to ask for a
        // password; the damage is met further on.
        QTest::newRow("truncated to half") << "half" << malformed;
        QTest::newRow("last page cut short") << "short page" << malformed;
    }
    void unopenableFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        ++m_tried;
        TestDataFile file(damage != "key");
        QByteArray bytes;
        if (damage == "random") {
            bytes.resize(64 * 1024);
            // The fixed seed gives the same bytes in each run, so a failure can be repeated.
            // fillRange() counts 32-bit words, not bytes: 65536 / 4 = 16384.
            QRandomGenerator generator(42);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        } else if (damage == "key") {
            // This file is sound in itself and only made with another key, so it needs no bytes
            // written over it below.
            DataFile::createFresh(file.dataPath(), "not the key", "Quorrin", passwordDigest({}));
        } else {
            // Enough memos that the memo table spans many pages past the schema.
            Rows memos;
            for (int i = 0; i < 400; ++i)
                memos << QVariantList{"2024-05-01", QString("memo %1").arg(i), repeated("正文", 200), 1};
            file.setMemos(memos);
            const QByteArray whole = file.bytes();
            const qsizetype page = 1024;
            // Makes sure the cuts fall where the case names say: with more than 64 pages, half the
            // file still holds over 32 of them.
            QVERIFY(whole.size() > 64 * page);
            if (damage == "empty")
                bytes = QByteArray();
            else if (damage == "first page")
                bytes = whole.left(page / 2);
            else if (damage == "half")
                bytes = whole.left(whole.size() / 2);
            else
                bytes = whole.left(whole.size() - page / 3);
        }
        // For "key" the array is still empty, and writing it would truncate the file just created.
        if (damage != "key") {
            QFile f(file.dataPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        const QByteArray before = file.bytes();
        RecordingPresenter boxes;
        if (message.isEmpty()) {
            // Goes through the login with the program taking the file for a locked one; the checks
            // after the branch hold for both ways of refusing.
            guessAtLockedLogin(file.programPath(), boxes);
        } else {
            // 1 is the exit code of a refused start. The whole log is compared, so a second box
            // would fail as well as a wrong text.
            QCOMPARE(Startup::launch(file.programPath()), 1);
            QCOMPARE(boxes.log,
                     QStringList{"error: " + QString(message).replace("%1", file.dataPath()) + "."});
        }
        QVERIFY(!Form_qrn);
        // A refused start must not write at all: the bytes are the same, and the listing below
        // shows that no journal or other file was added beside it.
        QCOMPARE(file.bytes(), before);
        QCOMPARE(QDir(file.dir()).entryList(QDir::Files), QStringList{QFileInfo(file.dataPath()).fileName()});
        ++m_refused;
    }

    // A damaged data file with a sound backup beside it: the start offers the backup, and once it
    // is restored the window works on it, the damaged file kept beside it byte for byte.
    void damagedFileRestored_data()
    {
        // Some of these damages end in a login prompt or an error in unopenableFile(); with a
        // backup at hand each of them must lead to the offer to restore it.
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated to half") << "half";
        QTest::newRow("last page cut short") << "short page";
        QTest::newRow("truncated inside the first page") << "first page";
        QTest::newRow("truncated to nothing") << "empty";
        QTest::newRow("a page overwritten with junk") << "junk page";
    }
    void damagedFileRestored()
    {
        QFETCH(QString, damage);
        ++m_tried;
        TestDataFile file;
        baseMemos(file);
        // Read before the memos are replaced and the file is damaged: this is what the backup
        // holds, and what the data file must hold again at the end.
        const FileContents sound = FileCheck(file.dataPath()).contents();
        // A fixed time, because the message checked below names it: 2026-12-12 09:00:00.
        const QDateTime taken(QDate(2026, 12, 12), QTime(9, 0));
        BackupFolder(file.dataPath()).backUp(FileKey::builtIn(), taken);
        Rows memos;
        for (int i = 0; i < 400; ++i)
            memos << QVariantList{"2024-05-01", QString("memo %1").arg(i), repeated("正文", 200), 1};
        // Written after the backup, so the two differ: the titles a and b in the window later
        // prove that it works on the backup and not on remains of the damaged file.
        file.setMemos(memos);
        fixture::damageFile(file.dataPath(), damage);
        const QByteArray damaged = file.bytes();
        RecordingPresenter boxes;
        // The dialog runs modally inside launch(), which does not return until it is answered, so
        // the answerer has to be in place first. The one backup is already chosen, at index 0, and
        // the click only confirms it.
        ModalAnswerer chooser("BackupDialog", [](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            QCOMPARE(dialog->chosen(), 0);
            QTest::mouseClick(dialog->Button_hf, Qt::LeftButton);
        });
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY2(Form_qrn && Form_qrn->isVisible(), qPrintable(message(boxes)));
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
        checkWindowSane(file);
        QCOMPARE(shownTitles(), (QStringList{"a", "b"}));
        // Part of the name is not known beforehand, so a pattern finds the file. Exactly one may
        // match, as kept[0] is used from here on.
        const QStringList kept = QDir(file.dir()).entryList({"quorrin-损坏-*.dat"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(boxes.log, QStringList{"information: 已用 2026-12-12 09:00:00 的备份恢复数据文件。\n"
                                        "原来的数据文件没有删除，已改名为：\n" +
                                        file.dir() + "/" + kept[0]});
        QVERIFY(closeMain());
        // The reference is the contents at backup time, not those before the launch. No further
        // changes are allowed, so restoring may not alter any setting beyond those closing writes.
        checkUnchanged(sound, FileCheck(file.dataPath()).contents(), {});
        QFile keptFile(file.dir() + "/" + kept[0]);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), damaged);
        // The restored file and the damaged one: no copy, journal or temporary file left behind.
        QCOMPARE(QDir(file.dir()).entryList(QDir::Files),
                 (QStringList{kept[0], QFileInfo(file.dataPath()).fileName()}));
        ++m_restored;
    }
};

// The class with Q_OBJECT is defined in this source file, so the output of moc is included after
// it; without that the test would not link.
QTEST_MAIN(tst_damagedfiles)
#include "tst_damagedfiles.moc"
