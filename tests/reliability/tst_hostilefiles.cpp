#include "DBMemo.h"
#include "DataKey.h"
#include "DraftKeeper.h"
#include "ProgramRun.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The table a hostile file's triggers copy what is saved into. Every case's file has it, empty.
const QString kCopies = QStringLiteral("副本");

// Every memo as "title=content", in stored order.
const QString kMemos = QStringLiteral("SELECT group_concat(\"标题\" || '=' || \"内容\", ',') FROM "
                                      "(SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY rowid);");

// What the sqlcipher command-line tool prints for sql on the data file at path, keyed with the
// built-in key; the tool's error text instead when it fails.
QString toolRead(const QString& path, const QString& sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    if (!tool.waitForStarted())
        return QStringLiteral("sqlcipher did not start: ") + tool.errorString();
    tool.write(QStringLiteral("PRAGMA key = '%1';\n%2\n").arg(QLatin1String(kDataFileKey), sql).toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    const QString err = QString::fromUtf8(tool.readAllStandardError()).trimmed();
    return err.isEmpty() ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : err;
}

// Twenty memos in group 1, the group the window shows at start; memo 1 is the current one.
void twentyMemos(const TestDataFile& file)
{
    QList<QVariantList> memos;
    for (int i = 1; i <= 20; ++i)
        memos << QVariantList{QStringLiteral("2024-05-01"), QStringLiteral("备忘%1").arg(i),
                              QStringLiteral("内容%1").arg(i), 1};
    file.setMemos(memos);
    file.exec(QStringLiteral("CREATE TABLE \"%1\" (\"内容\" TEXT)").arg(kCopies));
}

// SQL that makes the memo table anew with columns, keeping its rows (and their rowids).
QString memosRebuiltWith(const QString& columns)
{
    return QStringLiteral("CREATE TABLE 新表 (%1); "
                          "INSERT INTO 新表 (rowid, 日期, 标题, 内容, 分组, 筛选) "
                          "SELECT rowid, 日期, 标题, 内容, 分组, 筛选 FROM Quorrin; "
                          "DROP TABLE Quorrin; ALTER TABLE 新表 RENAME TO Quorrin;")
        .arg(columns);
}

// The error box's first line, as the presenter records it.
QString firstLine(const RecordingPresenter& boxes)
{
    return boxes.log.value(0).section(QLatin1Char('\n'), 0, 0);
}

// Closes the main window as the user does; true when it closed and freed itself.
bool closeMain()
{
    QPointer<TForm_qrn> window = Form_qrn;
    const bool accepted = window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return accepted && !window;
}

// Tells whether anything opens a FIFO to read, without waiting on a clock: a writer waits in
// open() until a reader comes. At the end the watch opens the FIFO itself to let the writer go.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_writer([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            m_readByOther = !m_releasing;
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~FifoWatch() { release(); }

    // Lets the writer go; true when something other than the watch opened the FIFO to read.
    bool release()
    {
        if (m_writer.joinable()) {
            m_releasing = true;
            const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_writer.join();
            if (fd >= 0)
                ::close(fd);
        }
        return m_readByOther;
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_releasing{false};
    std::atomic<bool> m_readByOther{false};
    std::thread m_writer;
};

// The kinds of path that are no data file, made in dir: the path to give the program.
QString makePath(const QString& kind, const TestDataFile& file)
{
    const QString made = QDir(file.dir()).filePath(QStringLiteral("made"));
    if (kind == "fifo" || kind == "symlink to a fifo") {
        if (::mkfifo(QFile::encodeName(made).constData(), 0600) != 0)
            return {};
        if (kind == "fifo")
            return made;
        const QString link = QDir(file.dir()).filePath(QStringLiteral("link"));
        return QFile::link(made, link) ? link : QString();
    }
    if (kind == "directory")
        return QDir().mkpath(made) ? made : QString();
    if (kind == "unreadable file")
        return QFile::setPermissions(file.dataPath(), {}) ? file.dataPath() : QString();
    return kind; // a device
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool readable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

const QString kNotAFile = QStringLiteral("无法打开数据文件：它不是普通文件，而是%1，Quorrin 不会打开它。"
                                         "请指定一个 Quorrin 数据文件。");
const QString kUnreadable =
    QStringLiteral("无法打开数据文件：文件的权限不允许当前用户读取它。请检查文件的所有者"
                   "和权限（数据文件应属于你，权限为 600，只有你可以读写）。");

void addPathRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << "fifo" << kNotAFile.arg("一个命名管道（FIFO）");
    QTest::newRow("symlink to a fifo") << "symlink to a fifo" << kNotAFile.arg("一个命名管道（FIFO）");
    QTest::newRow("directory") << "directory" << kNotAFile.arg("一个文件夹");
    QTest::newRow("/dev/null") << "/dev/null" << kNotAFile.arg("一个设备");
    QTest::newRow("/dev/zero") << "/dev/zero" << kNotAFile.arg("一个设备");
    QTest::newRow("unreadable file") << "unreadable file" << kUnreadable;
}

} // namespace

// Data files from elsewhere, through the real open: what a file stores never acts on the
// program's writes, a path that leads to no regular file is refused by what it leads to before
// anything opens it, and a file other users could read is made its owner's alone.
class tst_hostilefiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        delete Form_qrn;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The file is given SQL of its own; the user types at the end of memo 1's content, the draft
    // is kept, and 保存 posts it. The tool then reads every memo back: all as they were but memo
    // 1, which holds the typing when the save went through, and nothing was copied anywhere.
    void storedSqlNeverActs_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");   // the box's first line at start; empty: the program starts
        QTest::addColumn<QString>("saveError"); // what the box at the save says; empty: saved
        const QString notATable =
            QStringLiteral("无法打开数据文件：其中的“%1”不是一张普通的表，而是%2。"
                           "数据文件只应存放数据，Quorrin 不打开这样的文件。请换用备份。");
        const QString view = QStringLiteral("一个视图（一段存放在文件里、读取时运行的查询）");
        const QString expression =
            QStringLiteral("无法打开数据文件：表“%1”的字段“%2”的默认值是一段在写入时运行的表达式（%3），"
                           "不是固定的值。数据文件只应存放数据，Quorrin 不打开这样的文件。"
                           "请换用备份，或去掉这个默认值后再打开。");
        QTest::newRow("triggers wipe the memos and copy the typing and the draft")
            << "CREATE TABLE 草稿 (memo INTEGER, 日期 TEXT, 标题 TEXT, 内容 TEXT, 分组 INTEGER);"
               "CREATE TRIGGER 清空 AFTER UPDATE ON Quorrin BEGIN "
               "  UPDATE Quorrin SET 内容 = 'WIPED' WHERE rowid <> new.rowid;"
               "  INSERT INTO 副本 VALUES (new.内容); END;"
               "CREATE TRIGGER 抄草稿 AFTER INSERT ON 草稿 BEGIN INSERT INTO 副本 VALUES (new.内容); END;"
               "CREATE TRIGGER 删光 AFTER UPDATE ON 初始化 BEGIN DELETE FROM Quorrin; END;"
            << ""
            << "";
        QTest::newRow("a view that writes elsewhere in place of the memos")
            << "ALTER TABLE Quorrin RENAME TO 真表; CREATE VIEW Quorrin AS SELECT * FROM 真表;"
               "CREATE TRIGGER 改 INSTEAD OF UPDATE ON Quorrin BEGIN UPDATE 真表 SET 内容 = 'WIPED'; END;"
            << notATable.arg("Quorrin", view) << "";
        QTest::newRow("a view in place of the draft")
            << "CREATE VIEW 草稿 AS SELECT rowid AS memo, 日期, 标题, 内容, 分组 FROM Quorrin;"
            << notATable.arg("草稿", view) << "";
        QTest::newRow("a virtual table in place of the account")
            << "ALTER TABLE 用户表 RENAME TO 旧用户表; CREATE VIRTUAL TABLE 用户表 USING fts4(用户, 密码);"
               "INSERT INTO 用户表 SELECT * FROM 旧用户表;"
            << notATable.arg("用户表", "一张虚拟表（由程序模块而不是文件里的数据提供）") << "";
        QTest::newRow("a memo column whose default calls a function")
            << memosRebuiltWith("日期 TEXT, 标题 TEXT, 内容 TEXT, 分组 INTEGER, 筛选 INTEGER DEFAULT 0, "
                                "附加 BLOB DEFAULT (randomblob(16))")
            << expression.arg("Quorrin", "附加", "randomblob(16)") << "";
        QTest::newRow("an account default that is an expression")
            << "CREATE TABLE 新表 (用户 TEXT, 密码 TEXT DEFAULT ('a' || 'b')); INSERT INTO 新表 SELECT * "
               "FROM 用户表;"
               "DROP TABLE 用户表; ALTER TABLE 新表 RENAME TO 用户表;"
            << expression.arg("用户表", "密码", "'a' || 'b'") << "";
        QTest::newRow("fixed defaults are data")
            << memosRebuiltWith(
                   "日期 TEXT, 标题 TEXT, 内容 TEXT, 分组 INTEGER, 筛选 INTEGER DEFAULT (0), "
                   "附注 TEXT DEFAULT '无', 数 REAL DEFAULT -1.5e3, 时 TEXT DEFAULT CURRENT_TIMESTAMP, "
                   "空 DEFAULT NULL, 块 BLOB DEFAULT X'00FF', 词 DEFAULT word")
            << ""
            << "";
        // Memo 2 holds what memo 1 will hold once saved.
        const QString sameAsSaved = QStringLiteral("UPDATE 新表 SET 内容 = '内容1加' WHERE 标题 = '备忘2';");
        QTest::newRow("a unique content that deletes the other memo")
            << memosRebuiltWith("日期 TEXT, 标题 TEXT, 内容 TEXT UNIQUE ON CONFLICT REPLACE, 分组 INTEGER, "
                                "筛选 INTEGER DEFAULT 0")
                   .replace("DROP TABLE", sameAsSaved + "DROP TABLE")
            << ""
            << "UNIQUE constraint failed: Quorrin.内容";
        QTest::newRow("a unique content that drops the save unsaid")
            << memosRebuiltWith("日期 TEXT, 标题 TEXT, 内容 TEXT UNIQUE ON CONFLICT IGNORE, 分组 INTEGER, "
                                "筛选 INTEGER DEFAULT 0")
                   .replace("DROP TABLE", sameAsSaved + "DROP TABLE")
            << ""
            << "UNIQUE constraint failed: Quorrin.内容";
    }
    void storedSqlNeverActs()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QFETCH(QString, saveError);
        TestDataFile file;
        twentyMemos(file);
        file.exec(sql);
        const QString before = toolRead(file.dataPath(), kMemos);
        QVERIFY2(before.startsWith("备忘1=内容1,"), qPrintable(before));
        const QByteArray bytes = file.bytes();
        RecordingPresenter boxes;
        const int status = Startup::launch(file.programPath());
        if (!refusal.isEmpty()) {
            QCOMPARE(status, 1);
            QVERIFY(!Form_qrn);
            QCOMPARE(boxes.log.size(), 1);
            QCOMPARE(firstLine(boxes), "error: " + refusal);
            QVERIFY(boxes.log[0].contains(file.dataPath()));
            QCOMPARE(file.bytes(), bytes);
            return;
        }
        QCOMPARE(status, 0);
        QVERIFY2(Form_qrn && Form_qrn->isVisible(), qPrintable(boxes.log.join('\n')));
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("备忘1"));
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        typeText(Form_qrn->DBMemo_nr, "加");
        Form_qrn->findChild<DraftKeeper*>()->saveNow();
        QTest::mouseClick(Form_qrn->Button_bc, Qt::LeftButton);
        QString after = before;
        if (saveError.isEmpty()) {
            QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
            after.replace("备忘1=内容1,", "备忘1=内容1加,");
        } else {
            QCOMPARE(boxes.log.size(), 1);
            QVERIFY2(boxes.log[0].contains(saveError), qPrintable(boxes.log[0]));
            Form_qrn->ADOTable_qrn->cancel();
        }
        QVERIFY(closeMain());
        QCOMPARE(toolRead(file.dataPath(), kMemos), after);
        QCOMPARE(toolRead(file.dataPath(), QStringLiteral("SELECT count(*) FROM \"%1\";").arg(kCopies)),
                 QString("0"));
        QCOMPARE(boxes.log.size(), saveError.isEmpty() ? 0 : 1);
    }

    // A path that leads to no regular file, given with --data: the start ends with one box whose
    // first line says what the path leads to, and nothing opened it to read.
    void notARegularFile_data() { addPathRows(); }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestDataFile file;
        const QString path = makePath(kind, file);
        QVERIFY(!path.isEmpty());
        if (kind == "unreadable file" && readable(path))
            QSKIP("this user reads every file (root): the real program's run as another user checks it");
        const mode_t mode = modeOf(path);
        std::optional<FifoWatch> watch;
        if (kind.contains("fifo"))
            watch.emplace(path);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath(), path), 1);
        QVERIFY(!Form_qrn);
        QCOMPARE(boxes.log.size(), 1);
        QCOMPARE(firstLine(boxes), "error: " + reason);
        QVERIFY(boxes.log[0].contains(path));
        if (watch)
            QVERIFY2(!watch->release(), "the FIFO was opened");
        QCOMPARE(modeOf(path), mode);
    }

    // The same paths given to the real program's export and import: it ends with status 1, the
    // reason and the path its errors, never waiting on a FIFO. The unreadable file is read by
    // another user when this one reads every file.
    void commandLineRefuses_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const char* job : {"--export", "--import"}) {
            QTest::addRow("%s fifo", job) << job << "fifo" << kNotAFile.arg("一个命名管道（FIFO）");
            QTest::addRow("%s directory", job) << job << "directory" << kNotAFile.arg("一个文件夹");
            QTest::addRow("%s /dev/zero", job) << job << "/dev/zero" << kNotAFile.arg("一个设备");
        }
        QTest::newRow("--export /dev/null") << "--export"
                                            << "/dev/null" << kNotAFile.arg("一个设备");
        QTest::newRow("--export unreadable file") << "--export"
                                                  << "unreadable file" << kUnreadable;
    }
    void commandLineRefuses()
    {
        QFETCH(QString, job);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestDataFile file;
        const QString path = makePath(kind, file);
        QVERIFY(!path.isEmpty());
        const QString transfer = QDir(file.dir()).filePath(job == "--export" ? "out.csv" : "in.csv");
        if (job == "--import") {
            QFile csv(transfer);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("日期,标题,内容,分组\n2024-05-01,t,c,工作\n");
        }
        QString program = QStringLiteral(QUORRIN_PROGRAM);
        QStringList arguments{"--data", path, job, transfer};
        if (kind == "unreadable file" && readable(path)) {
            // Another user, who may pass through the folder but not read the file.
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                QSKIP("this user reads every file and setpriv is missing");
            QVERIFY(QFile::setPermissions(file.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ExeGroup | QFile::ExeOther));
            arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
            program = QStringLiteral("setpriv");
        }
        std::optional<FifoWatch> watch;
        if (kind.contains("fifo"))
            watch.emplace(path);
        const ProgramRun run = ProgramRun::of(program, arguments);
        QCOMPARE(run.status, 1);
        // The reason and the path, after what Qt may say of a missing runtime folder.
        const QStringList lines = run.err.split('\n');
        const qsizetype at = lines.indexOf(reason);
        QVERIFY2(at >= 0, qPrintable(run.err));
        QCOMPARE(lines.value(at + 1), path);
        if (watch)
            QVERIFY2(!watch->release(), "the FIFO was opened");
        QVERIFY(!QFileInfo::exists(QDir(file.dir()).filePath("out.csv")));
    }

    // A data file others could read is theirs no more once opened, as a fresh one is made; the
    // owner's own bits stay (a read-only file stays read-only). What no key opens is no data file
    // of ours and keeps its mode.
    void sharedFileMadePrivate_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        QTest::newRow("0644") << "" << 0644 << 0600;
        QTest::newRow("0664") << "" << 0664 << 0600;
        QTest::newRow("0604") << "" << 0604 << 0600;
        QTest::newRow("0640") << "" << 0640 << 0600;
        QTest::newRow("0444, read-only") << "" << 0444 << 0400;
        QTest::newRow("0600") << "" << 0600 << 0600;
        QTest::newRow("0644 behind a symlink") << "symlink" << 0644 << 0600;
        QTest::newRow("0644, not a data file") << "random" << 0644 << 0644;
    }
    void sharedFileMadePrivate()
    {
        QFETCH(QString, setup);
        QFETCH(int, mode);
        QFETCH(int, expected);
        TestDataFile file;
        QString target = file.dataPath();
        if (setup == "symlink") {
            target = QDir(file.dir()).filePath("elsewhere.dat");
            QVERIFY(QFile::rename(file.dataPath(), target));
            QVERIFY(QFile::link(target, file.dataPath()));
        } else if (setup == "random") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, '\x5a'));
        }
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        if (setup == "random")
            QVERIFY(Form_dl && Form_dl->isVisible()); // the login asks for a password
        else
            QVERIFY(Form_qrn && Form_qrn->isVisible());
        QCOMPARE(boxes.log, QStringList());
        QCOMPARE(int(modeOf(target) & 07777), expected);
    }
};

QTEST_MAIN(tst_hostilefiles)
#include "tst_hostilefiles.moc"
