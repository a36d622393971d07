#include "Advice.h"
#include "BackupCommands.h"
#include "BackupCopy.h"
#include "BackupFolder.h"
#include "BackupRekey.h"
#include "Compactor.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "FaultVfs.h"
#include "Field.h"
#include "FileCheck.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "ProcessProtection.h"
#include "RecordingPresenter.h"
#include "Rekey.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_fz.h"
#include "Unit_qrn.h"
#include "Unit_xgmm.h"
#include "UserInput.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One try of an action: a text no earlier try used, and what the action works on.
struct Round {
    int number = 0;
    QString marker;
    QString title;   // the memo the action changes, removes or adds
    QString content; // the content it is to hold afterwards
    int shown = 0;   // memos listed before the action
};

// An action of the user that writes the data file, driven through the main window and its groups
// dialog; every one of them is a row of operations().
struct Operation {
    // Gets the action ready the way the user would (types a change, starts a memo, picks one).
    // Writes nothing.
    std::function<void(Round&)> prepare;
    // The action itself, through the window's control; run again for another try.
    std::function<void(const Round&)> act;
    // After a failed try: what the action was to write is still there for another try.
    std::function<bool(const Round&)> stillPending;
    // What the file holds once the action has succeeded, from what it held before.
    std::function<void(const Round&, FileContents&)> applied;
    // After each try, with the disk working again: what the user does next (the groups dialog is
    // left with "返回").
    std::function<void()> finish = {};
    // What a failed try has committed all the same, if it can (the compaction saves the settings
    // before it begins).
    std::function<void(const Round&, FileContents&)> committedBeforeFault = {};
};

TableView* memos()
{
    return Form_qrn->ADOTable_qrn;
}

// Columns of a memo row as FileContents reads it.
enum MemoColumn { Rowid, Date, Title, Content, Group, Mark };

QList<QVariantList>& memoRows(FileContents& contents)
{
    return contents.tables[DataFile::memoTable];
}

qsizetype memoIndex(FileContents& contents, const QString& title)
{
    const QList<QVariantList>& rows = memoRows(contents);
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i][Title].toString() == title)
            return i;
    return -1;
}

void pickMemo(Round& round)
{
    memos()->moveTo(1 + round.number * 7 % memos()->recordCount());
    round.title = memos()->fieldByName(QStringLiteral("标题")).asString();
    round.shown = memos()->recordCount();
}

// The settings row as the window's settings save (baocun) writes it. Where the window stands on
// the screen is the placement tests' subject: it is taken from the settings view.
void settingsSaved(FileContents& contents)
{
    const std::vector<FieldDef> fields = DataFile::settingsFields();
    QVariantList& row = contents.tables[DataFile::settingsTable][0];
    const auto set = [&](const QString& name, const QVariant& value) {
        for (size_t f = 0; f < fields.size(); ++f)
            if (fields[f].name == name)
                row[qsizetype(f) + 1] = value; // after the rowid
    };
    for (const QString& name :
         {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("W"), QStringLiteral("H")})
        set(name, Form_qrn->ADOTable_chshh->fieldByName(name).asInteger());
    set(QStringLiteral("day"), Form_qrn->SpinEdit_day->value());
    set(QStringLiteral("索引"), memos()->sort());
    set(QStringLiteral("指针"), memos()->recNo() - 1);
}

bool settingsPending()
{
    return Form_qrn->ADOTable_chshh->state() == TableView::State::Edit;
}

// The group names in the order the groups dialog lists them.
QString groupNames()
{
    QStringList names;
    for (int row = 0; row < Form_qrn->ADOTable_fz->recordCount(); ++row)
        names << Form_qrn->ADOTable_fz->valueAt(row, 1).toString();
    return names.join(' ');
}

// Neither the compaction's copy nor its journal is left beside the data file.
bool noCompactionCopy()
{
    const QString copy = Compactor::temporaryPathFor(Form_qrn->dataFilePath());
    return !QFile::exists(copy) && !QFile::exists(copy + QStringLiteral("-journal"));
}

const QMap<QString, Operation>& operations()
{
    static const QMap<QString, Operation> table = {
        {QStringLiteral("post"),
         {[](Round& round) {
              // Types at the start of the current memo's content, then "保存" writes it.
              pickMemo(round);
              round.content = round.marker + memos()->fieldByName(QStringLiteral("内容")).asString();
              Form_qrn->DBMemo_nr->setFocus();
              Form_qrn->DBMemo_nr->moveCursor(QTextCursor::Start);
              QTest::keyClicks(Form_qrn->DBMemo_nr, round.marker);
          },
          [](const Round&) { Form_qrn->Button_bc->click(); },
          [](const Round& round) {
              return memos()->state() == TableView::State::Edit &&
                     Form_qrn->DBMemo_nr->toPlainText() == round.content &&
                     memos()->recordCount() == round.shown;
          },
          [](const Round& round, FileContents& contents) {
              const qsizetype i = memoIndex(contents, round.title);
              if (i >= 0)
                  memoRows(contents)[i][Content] = round.content;
          }}},
        {QStringLiteral("add"),
         {[](Round& round) {
              // A new memo of the shown group, as the add command makes it, written by "保存".
              round.title = round.marker;
              round.content = QStringLiteral("内容 ") + round.marker;
              round.shown = memos()->recordCount();
              memos()->insert();
              memos()->fieldByName(QStringLiteral("日期")).setAsDate(QDate(2024, 6, 1));
              memos()->fieldByName(QStringLiteral("标题")).setAsString(round.title);
              memos()->fieldByName(QStringLiteral("内容")).setAsString(round.content);
              memos()->fieldByName(QStringLiteral("分组")).setAsInteger(Form_qrn->selectedGroup());
          },
          [](const Round&) { Form_qrn->Button_bc->click(); },
          [](const Round& round) {
              return memos()->state() == TableView::State::Insert &&
                     memos()->fieldByName(QStringLiteral("标题")).asString() == round.title &&
                     memos()->recordCount() == round.shown;
          },
          [](const Round& round, FileContents& contents) {
              QList<QVariantList>& rows = memoRows(contents);
              const qint64 rowid = rows.isEmpty() ? 1 : rows.last()[Rowid].toLongLong() + 1;
              rows << QVariantList{rowid, QStringLiteral("2024-06-01"), round.title, round.content, 1, 0};
          }}},
        {QStringLiteral("delete"),
         {[](Round& round) { pickMemo(round); }, [](const Round&) { Form_qrn->Button_shch->click(); },
          [](const Round& round) {
              return memos()->recordCount() == round.shown &&
                     memos()->fieldByName(QStringLiteral("标题")).asString() == round.title;
          },
          [](const Round& round, FileContents& contents) {
              const qsizetype i = memoIndex(contents, round.title);
              if (i >= 0)
                  memoRows(contents).removeAt(i);
          }}},
        {QStringLiteral("groups swap"),
         {[](Round& round) {
              // One of the rows above the last.
              round.title = groupNames();
              round.shown = 1 + round.number % (Form_qrn->ADOTable_fz->recordCount() - 1);
          },
          // The groups dialog as the main window's "分组" shows it: "下移" on that row.
          [](const Round& round) {
              Form_fz = new TForm_fz(Form_qrn, Form_qrn->ADOTable_fz, Form_qrn->ADOTable_zhdfz);
              Form_fz->show();
              Form_qrn->ADOTable_fz->moveTo(round.shown);
              Form_fz->Button_xy->click();
          },
          [](const Round& round) { return !Form_fz && groupNames() == round.title; },
          [](const Round& round, FileContents& contents) {
              // The two rows exchange their number and name; each keeps its rowid.
              QList<QVariantList>& rows = contents.tables[DataFile::groupTable];
              QVariantList& upper = rows[round.shown - 1];
              QVariantList& lower = rows[round.shown];
              for (qsizetype column = 1; column < upper.size(); ++column)
                  std::swap(upper[column], lower[column]);
          },
          // "返回", which reopens the main window's group views.
          [] {
              Form_fz->Button_fh->click();
              QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          }}},
        {QStringLiteral("settings save"),
         {[](Round& round) {
              // Another memo current and another day offset, saved when the window closes.
              pickMemo(round);
              Form_qrn->SpinEdit_day->setValue(100 + round.number);
          },
          // Closing the window, as the window system asks it to. It closes even when its settings
          // cannot be saved; the test keeps it for the next try.
          [](const Round&) {
              QCloseEvent close;
              QApplication::sendEvent(Form_qrn, &close);
              QVERIFY(close.isAccepted());
          },
          [](const Round& round) {
              return settingsPending() && Form_qrn->SpinEdit_day->value() == 100 + round.number &&
                     memos()->fieldByName(QStringLiteral("标题")).asString() == round.title;
          },
          [](const Round&, FileContents& contents) {
              settingsSaved(contents);
          }}},
        {QStringLiteral("compaction"),
         {[](Round& round) { pickMemo(round); },
          [](const Round&) { Form_qrn->Button_ys->click(); },
          [](const Round& round) {
              // The window works on the untouched data file, on the same memo.
              return noCompactionCopy() && memos()->isOpen() && memos()->recordCount() == round.shown &&
                     memos()->fieldByName(QStringLiteral("标题")).asString() == round.title;
          },
          [](const Round&, FileContents& contents) {
              // No row was ever deleted here, so every row keeps its rowid in the compacted file.
              QVERIFY(noCompactionCopy());
              settingsSaved(contents);
          },
          {},
          [](const Round&, FileContents& contents) {
              if (!settingsPending())
                  settingsSaved(contents);
          }}},
        {QStringLiteral("password"),
         {[](Round& round) {
              // Locks the file with a new password, or, when it is locked, clears the password:
              // either way the file is rewritten under its new key.
              const FileKey& key = Form_qrn->session().key();
              round.title = key == FileKey::builtIn() ? QString() : QString::fromUtf8(key.passphrase());
              round.content = round.title.isEmpty() ? QStringLiteral("锁") + round.marker : QString();
              round.shown = memos()->recordCount();
          },
          // The password dialog as the main window's "密码" shows it, filled in and confirmed; after
          // a failure it is still open with what was typed, and "确定" is pressed again.
          [](const Round& round) {
              if (!Form_xgmm) {
                  (new TForm_xgmm(*Form_qrn))->show();
                  Form_xgmm->Edit_jmm->setText(round.title);
                  Form_xgmm->Edit_xmm->setText(round.content);
                  Form_xgmm->Edit_qrxmm->setText(round.content);
              }
              Form_xgmm->Button_dl->click();
          },
          [](const Round& round) {
              return Form_xgmm && Form_xgmm->Edit_xmm->text() == round.content && noCompactionCopy() &&
                     Form_qrn->session().key() == FileKey::forPassword(round.title) && memos()->isOpen() &&
                     memos()->recordCount() == round.shown;
          },
          [](const Round& round, FileContents& contents) {
              QVERIFY(noCompactionCopy());
              QVERIFY(Form_qrn->session().key() == FileKey::forPassword(round.content));
              contents.tables[DataFile::accountTable][0][2] = passwordDigest(round.content);
              settingsSaved(contents);
          },
          // The box that tells of a success is the dialog's own answer, not a failure.
          [] {
              static_cast<RecordingPresenter&>(MessagePresenter::instance())
                  .log.removeAll(QStringLiteral("information: 修改密码成功!"));
              QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          },
          [](const Round&, FileContents& contents) {
              if (!settingsPending())
                  settingsSaved(contents);
          }}},
    };
    return table;
}

struct FaultKind {
    const char* name;
    FaultVfs::Target target;
    int code;
    bool lasting;
    const char* message; // the engine's text as the error box shows it
};

const FaultKind kFaults[] = {
    {"I/O error at write k", FaultVfs::Target::Write, SQLITE_IOERR_WRITE, false, "disk I/O error"},
    {"disk full from write k", FaultVfs::Target::Write, SQLITE_FULL, true, "database or disk is full"},
    {"I/O error at sync k", FaultVfs::Target::Sync, SQLITE_IOERR_FSYNC, false, "disk I/O error"},
    {"syncs failing from k", FaultVfs::Target::Sync, SQLITE_IOERR_FSYNC, true, "disk I/O error"},
};

} // namespace

// Disk failures along every write of the window's actions (memos posted, added and deleted, groups
// swapped, settings saved, the file compacted): for each k the k-th write (or sync) fails, once or
// from then on. Each time the user sees the error box, the file is consistent and holds what it held
// before, the window shows what the file holds, the change is still there to try again (a failed
// compaction leaves no copy behind), and once the disk works again the same action succeeds.
class tst_iofaults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;
    int tries = 0;
    static inline int backupWarnings = 0;
    static inline QtMessageHandler previousHandler = nullptr;

    void start(const std::function<void()>& beforeLaunch = {})
    {
        file = std::make_unique<TestDataFile>();
        QList<QVariantList> rows;
        for (int i = 1; i <= 40; ++i)
            rows << QVariantList{QStringLiteral("2024-05-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("m%1").arg(i), QStringLiteral("text of memo %1").arg(i), 1};
        file->setMemos(rows);
        boxes = std::make_unique<RecordingPresenter>();
        if (beforeLaunch)
            beforeLaunch();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
    }

    // One fresh open of the file: it holds exactly what is expected, and every view of the window
    // shows what the file holds.
    void checkFile(const FileContents& expected)
    {
        FileCheck check(file->dataPath(), Form_qrn->session().key());
        QCOMPARE(check.contents(), expected);
        for (TableView* view : {Form_qrn->ADOTable_yhb, Form_qrn->ADOTable_chshh, Form_qrn->ADOTable_qrn,
                                Form_qrn->ADOTable_fz, Form_qrn->ADOTable_zhdfz}) {
            const QString mismatch = check.viewMismatch(*view);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // The action went through: no box, nothing pending, and the file holds its change.
    void checkSucceeded(const Operation& op, const Round& round, FileContents& contents)
    {
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
        QVERIFY(memos()->state() == TableView::State::Browse);
        op.applied(round, contents);
        checkFile(contents);
    }

private slots:
    void initTestCase() { FaultVfs::install(); }

    void cleanup()
    {
        FaultVfs::disarm();
        FaultVfs::denyWriting({});
        delete Form_qrn;
        boxes.reset();
        if (file)
            QFile::setPermissions(file->dataPath(), QFile::ReadOwner | QFile::WriteOwner);
        file.reset();
    }

    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: I/O faults: %ld faults injected and reported, %d actions retried with success",
              FaultVfs::totalInjected(), tries);
    }

    void faultAtEveryWrite_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("fault");
        for (const QString& operation : operations().keys())
            for (int f = 0; f < int(std::size(kFaults)); ++f)
                QTest::addRow("%s, %s", qPrintable(operation), kFaults[f].name) << operation << f;
    }
    void faultAtEveryWrite()
    {
        QFETCH(QString, operation);
        QFETCH(int, fault);
        const Operation& op = operations()[operation];
        const FaultKind& kind = kFaults[fault];
        start();
        if (QTest::currentTestFailed())
            return;
        const long injectedBefore = FaultVfs::totalInjected();
        FileContents contents = FileCheck(file->dataPath()).contents();
        QCOMPARE(contents.integrity, QStringLiteral("ok"));
        for (int k = 1;; ++k) {
            QVERIFY2(k < 100, "the action never ran to its end without a fault");
            Round round;
            round.number = k;
            round.marker = QStringLiteral("w%1.").arg(k);
            op.prepare(round);

            FaultVfs::arm({kind.target, k, kind.code, kind.lasting});
            op.act(round);
            FaultVfs::disarm();
            if (op.finish)
                op.finish();
            if (FaultVfs::injected() == 0) {
                // The action made fewer than k writes (syncs): every point has been tried.
                checkSucceeded(op, round, contents);
                qInfo("%s: failed at each of its %d writes or syncs", QTest::currentDataTag(), k - 1);
                break;
            }
            // What to do first, then the engine's text and the file it was writing.
            QCOMPARE(boxes->log.size(), 1);
            const QString shown = boxes->log[0];
            const QString start =
                QStringLiteral("error: %1\n%2\n").arg(adviceFor(kind.code), QLatin1String(kind.message));
            QVERIFY2(shown == start + file->dataPath() + '.' ||
                         shown == start + Compactor::temporaryPathFor(file->dataPath()) + '.',
                     qPrintable(shown));
            boxes->log.clear();
            if (op.committedBeforeFault)
                op.committedBeforeFault(round, contents);
            checkFile(contents);
            QVERIFY(op.stillPending(round));
            if (QTest::currentTestFailed())
                return;

            op.act(round); // the disk works again
            if (op.finish)
                op.finish();
            checkSucceeded(op, round, contents);
            if (QTest::currentTestFailed())
                return;
            ++tries;
        }
        QVERIFY(FaultVfs::totalInjected() > injectedBefore);
    }

    // The start's backup with a clock once ahead (twelve monthly backups dated 2038), each write of
    // the copy failing in turn: a backup that fails leaves the data file and the folder as they
    // were, with a notice; once the disk works the day's backup is made, and rotation keeps it
    // and every backup dated ahead.
    void backupAtEveryWrite_data()
    {
        QTest::addColumn<int>("fault");
        for (int f = 0; f < int(std::size(kFaults)); ++f)
            if (kFaults[f].target == FaultVfs::Target::Write)
                QTest::addRow("%s", kFaults[f].name) << f;
    }
    void backupAtEveryWrite()
    {
        QFETCH(int, fault);
        const FaultKind& kind = kFaults[fault];
        start();
        if (QTest::currentTestFailed())
            return;
        const QString folder = BackupFolder::pathFor(file->dataPath());
        QVERIFY(QDir().mkdir(folder));
        QStringList before;
        for (int month = 12; month >= 1; --month) {
            before << QStringLiteral("2038-%1-01_090000.dat").arg(month, 2, 10, QLatin1Char('0'));
            QVERIFY(QFile::copy(file->dataPath(), folder + QLatin1Char('/') + before.last()));
        }
        before << QStringLiteral("2026-12-12_090000.dat");
        QVERIFY(QFile::copy(file->dataPath(), folder + QLatin1Char('/') + before.last()));
        const QByteArray data = file->bytes();
        BackupCommands& commands = *Form_qrn->backupCommands;
        commands.now = [] {
            return QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        };
        commands.startDelayMs = 0;
        // The line each failed backup writes to standard error is counted here, not printed.
        backupWarnings = 0;
        previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                    const QString& text) {
            if (type == QtWarningMsg && text.startsWith(QStringLiteral("Quorrin: 今天的自动备份没有完成：")))
                ++backupWarnings;
            else
                previousHandler(type, context, text);
        });
        const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        const auto names = [&] {
            return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                          QDir::Name | QDir::Reversed);
        };
        for (int k = 1;; ++k) {
            QVERIFY2(k < 100, "the backup never ran to its end without a fault");
            FaultVfs::arm({kind.target, k, kind.code, kind.lasting});
            QString failure;
            const auto ended = connect(&commands, &BackupCommands::backupEnded, this,
                                       [&](const QString&, const QString& why) { failure = why; });
            commands.backUpAtStart();
            QCoreApplication::processEvents();
            commands.waitForBackup();
            disconnect(ended);
            FaultVfs::disarm();
            QCOMPARE(file->bytes(), data);
            if (FaultVfs::injected() == 0) {
                // No write failed: the warning expected did not come, which QtTest accepts.
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
                QStringList after = before;
                after.insert(before.size() - 1, QStringLiteral("2026-12-13_090000.dat"));
                QCOMPARE(names(), after);
                QCOMPARE(
                    BackupCopy::check(folder + QStringLiteral("/2026-12-13_090000.dat"), FileKey::builtIn()),
                    qint64(40));
                qInfo("%s: failed at each of its %d writes", QTest::currentDataTag(), k - 1);
                break;
            }
            QVERIFY2(failure.contains(QString::fromLatin1(kind.message)), qPrintable(failure));
            QCOMPARE(backupWarnings, k);
            QCOMPARE(commands.notice, QStringLiteral("今天的自动备份没有完成：") + failure);
            QCOMPARE(names(), before);
            QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Locking the backups with a new key, each write failing in turn: every backup is complete
    // under its old key or its new one, no copy is left, and those left under the old key are
    // the ones reported; without a fault all are locked.
    void backupRekeyAtEveryWrite_data() { backupAtEveryWrite_data(); }
    void backupRekeyAtEveryWrite()
    {
        QFETCH(int, fault);
        const FaultKind& kind = kFaults[fault];
        // Keys at a low cost, so that every try derives them quickly.
        const FileKey oldKey("原来的密码", 4000);
        const FileKey newKey("新密码", 4000);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("quorrin.dat"));
        DataFile::createFresh(data, QByteArray(kDataFileKey), QStringLiteral("Quorrin"), passwordDigest({}));
        Database(data, FileKey::builtIn())
            .exec("INSERT INTO \"Quorrin\" VALUES ('2024-05-01', 'm', '内容', 1, 0)");
        const QString locked = dir.filePath(QStringLiteral("locked.dat"));
        QVERIFY(QFile::copy(data, locked));
        Rekey(locked, FileKey::builtIn(), oldKey, QStringLiteral("old digest")).run();
        const QByteArray lockedBytes = fileBytes(locked);
        const BackupFolder folder(data);
        QVERIFY(QDir().mkdir(folder.path()));
        const QStringList backups = {folder.path() + QStringLiteral("/2026-12-13_090000.dat"),
                                     folder.path() + QStringLiteral("/2026-12-12_090000.dat")};
        for (int k = 1;; ++k) {
            QVERIFY2(k < 1000, "the re-keying never ran to its end without a fault");
            for (const QString& backup : backups) {
                QFile::remove(backup);
                QVERIFY(QFile::copy(locked, backup));
            }
            FaultVfs::arm({kind.target, k, kind.code, kind.lasting});
            BackupRekey rekey(data, oldKey, newKey, QStringLiteral("new digest"));
            rekey.run();
            FaultVfs::disarm();
            QStringList left;
            for (const BackupRekey::Left& l : rekey.left())
                left << l.backup.path;
            QStringList underOldKey;
            for (const QString& backup : backups) {
                if (BackupCopy::opens(backup, newKey))
                    QCOMPARE(BackupCopy::check(backup, newKey), qint64(1));
                else if (fileBytes(backup) == lockedBytes)
                    underOldKey << backup;
                else
                    QFAIL(qPrintable(backup + " opens with neither key"));
            }
            QCOMPARE(left, underOldKey);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
            if (FaultVfs::injected() == 0) {
                QCOMPARE(left, QStringList());
                qInfo("%s: failed at each of its %d writes", QTest::currentDataTag(), k - 1);
                break;
            }
            QVERIFY(!left.isEmpty());
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A full disk at the first write of what the user does in the window ("保存" of a change or of a
    // new memo, "增加", "压缩", a new password): the box says so in Chinese first, what to do, then
    // the engine's text and the data file; nothing is written.
    void diskFullIsExplained_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"post", "add", "compaction", "password", "增加"})
            QTest::newRow(operation) << QString::fromUtf8(operation);
    }
    void diskFullIsExplained()
    {
        QFETCH(QString, operation);
        start();
        if (QTest::currentTestFailed())
            return;
        const FileContents contents = FileCheck(file->dataPath()).contents();
        Round round;
        round.number = 1;
        round.marker = QStringLiteral("f1.");
        const auto found = operations().constFind(operation);
        const Operation* op = found == operations().cend() ? nullptr : &*found;
        if (op)
            op->prepare(round);
        else
            QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, QStringLiteral("工作")));
        FaultVfs::arm({FaultVfs::Target::Write, 1, SQLITE_FULL, true});
        if (op)
            op->act(round);
        else
            Form_qrn->Button_zj->click();
        FaultVfs::disarm();
        QVERIFY(FaultVfs::injected() > 0);
        QCOMPARE(boxes->log,
                 QStringList{QStringLiteral(
                                 "error: 磁盘空间不足（或文件超出了允许的大小），操作没有完成，也没有写入任何"
                                 "修改。请腾出磁盘空间后再试。\ndatabase or disk is full\n") +
                             file->dataPath() + '.'});
        if (op && op->finish)
            op->finish();
        if (operation == "password")
            return; // the settings saved before the new key are the compaction rows' subject
        FileContents expected = contents;
        if (op && op->committedBeforeFault)
            op->committedBeforeFault(round, expected);
        checkFile(expected);
    }

    // Another file put in the data file's place under the running window (a sync tool, a restore
    // from a copy): the next write notices, says so, and the window reopens the file at its name
    // with the typed change pending again: on its memo when the new file holds that memo as it
    // was, otherwise as a new memo. Nothing reaches the file that was replaced.
    void replacedFile_data()
    {
        QTest::addColumn<bool>("memoChanged");
        QTest::newRow("the memo as it was") << false;
        QTest::newRow("the memo changed meanwhile") << true;
    }
    void replacedFile()
    {
        QFETCH(bool, memoChanged);
        start();
        memos()->moveTo(3);
        const QString title = memos()->fieldByName(QStringLiteral("标题")).asString();
        const QString content = memos()->fieldByName(QStringLiteral("内容")).asString();
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        QTest::keyClicks(Form_qrn->DBMemo_nr, QStringLiteral(" typed"));

        const QString copy = file->dir() + QStringLiteral("/copy.dat");
        QVERIFY(QFile::copy(file->dataPath(), copy));
        {
            Database db(copy, QByteArray(kDataFileKey));
            db.exec("INSERT INTO \"Quorrin\" VALUES ('2024-06-01', 'from the copy', 'x', 1, 0)");
            if (memoChanged)
                db.exec("UPDATE \"Quorrin\" SET \"内容\" = 'changed elsewhere' WHERE rowid = 3");
        }
        const QString replaced = file->dir() + QStringLiteral("/replaced.dat");
        QVERIFY(::link(QFile::encodeName(file->dataPath()).constData(),
                       QFile::encodeName(replaced).constData()) == 0);
        const QByteArray replacedBytes = [&] {
            QFile f(replaced);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QCOMPARE(
            ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file->dataPath()).constData()),
            0);

        Form_qrn->Button_bc->click();
        QCOMPARE(boxes->log.size(), 1);
        QVERIFY2(
            boxes->log[0].startsWith(QStringLiteral("error: 数据文件在使用中被移走、删除或换成了另一个文件")),
            qPrintable(boxes->log[0]));
        QVERIFY(boxes->log[0].contains(file->dataPath()));
        QTRY_VERIFY(memos()->recordCount() == 41);
        // The typed change is pending again, on the new file.
        QVERIFY(memos()->isEditing());
        QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), content + QStringLiteral(" typed"));
        QCOMPARE(memos()->state(), memoChanged ? TableView::State::Insert : TableView::State::Edit);
        Form_qrn->Button_bc->click();
        QCOMPARE(boxes->log.size(), 1);
        QVERIFY(!memos()->isEditing());

        QCOMPARE(
            file->scalar(QStringLiteral("SELECT count(*) FROM \"Quorrin\" WHERE \"标题\" = 'from the copy'"))
                .toInt(),
            1);
        const QList<QVariantList> rows =
            file->rows(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '%1' ORDER BY rowid")
                           .arg(title));
        if (memoChanged)
            QCOMPARE(rows, (QList<QVariantList>{{"changed elsewhere"}, {content + " typed"}}));
        else
            QCOMPARE(rows, QList<QVariantList>{{content + " typed"}});
        QFile old(replaced);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), replacedBytes);
    }

    // The program keeps no core dump and no other process may read it; a file-size limit makes
    // the compaction's oversized copy an ordinary error, not the end of the program.
    void fileSizeLimit()
    {
        ProcessProtection::apply();
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        start();
        for (int i = 0; i < 40; ++i)
            file->exec(
                QStringLiteral("UPDATE \"Quorrin\" SET \"内容\" = hex(randomblob(8000)) WHERE rowid = %1")
                    .arg(i + 1));
        Form_qrn->FormCreate();
        FileContents contents = FileCheck(file->dataPath()).contents();
        settingsSaved(contents);
        rlimit size{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &size), 0);
        const rlimit small{128 * 1024, size.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &size), 0);
        QCOMPARE(boxes->log.size(), 1);
        QVERIFY(boxes->log[0].startsWith("error: "));
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(file->dataPath())));
        checkFile(contents);
    }

    // A data file that cannot be written, or is gone: the action fails with a clear error and
    // loses nothing, or, where the open file still takes it, succeeds.
    void unwritableFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message"); // empty: the action succeeds
        for (const QString& operation : operations().keys()) {
            // The engine's text follows a first line that says what to do.
            QTest::addRow("%s, read-only file", qPrintable(operation))
                << operation << "read-only"
                << "数据文件或它所在的文件夹是只读的，修改没有保存。请允许写入该文件和文件夹（或把它移到可写"
                   "的位置）"
                   "后再保存。\nattempt to write a readonly database: %1";
            QTest::addRow("%s, made read-only while open", qPrintable(operation))
                << operation << "made read-only" << QString();
            QTest::addRow("%s, removed while open", qPrintable(operation))
                << operation << "removed"
                << "数据文件在使用中被移走、删除或换成了另一个文件，修改没有保存。文件若还在原处，程序会重新"
                   "打开它，"
                   "输入的内容仍待保存，请检查后再保存；否则请把文件放回原处后再保存。\n"
                   "the data file was moved or deleted while in use: %1";
        }
    }
    void unwritableFile()
    {
        QFETCH(QString, operation);
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const Operation& op = operations()[operation];
        const auto makeReadOnly = [this] {
            QVERIFY(QFile::setPermissions(file->dataPath(), QFile::ReadOwner));
        };
        if (situation == "read-only") {
            start([&] {
                makeReadOnly();
                // Root may write any file; the VFS refuses as the system does for everyone else.
                FaultVfs::denyWriting(file->dataPath());
            });
        } else {
            start();
        }
        if (QTest::currentTestFailed())
            return;
        FileContents contents = FileCheck(file->dataPath()).contents();
        if (situation == "made read-only")
            makeReadOnly();
        if (situation == "removed")
            QVERIFY(QFile::remove(file->dataPath()));

        Round round;
        round.number = 1;
        round.marker = QStringLiteral("u1.");
        op.prepare(round);
        op.act(round);
        if (op.finish)
            op.finish();
        if (message.isEmpty()) {
            checkSucceeded(op, round, contents);
            return;
        }
        const QString error = QStringLiteral("error: ") + message.arg(file->dataPath()) + ".";
        QCOMPARE(boxes->log, QStringList{error});
        QVERIFY(op.stillPending(round));
        if (situation == "removed") {
            // Nothing was written in its place, and the window still lists every memo.
            QCOMPARE(QDir(file->dir()).entryList(QDir::Files), QStringList());
            QCOMPARE(memos()->recordCount(), int(memoRows(contents).size()));
        } else {
            checkFile(contents);
        }
        if (memos()->isEditing()) {
            // Closing says why the change cannot be written and offers to throw it away; the
            // default answer goes back to the window with the change still pending.
            const QString ask = QStringLiteral("discard: 无法保存对当前备忘的修改：\n%1\n\n"
                                               "放弃这些修改并关闭窗口，还是返回窗口？")
                                    .arg(message.arg(file->dataPath()));
            QVERIFY(!Form_qrn->close());
            QCOMPARE(boxes->log, (QStringList{error, ask}));
            QVERIFY(Form_qrn->isVisible());
            QVERIFY(op.stillPending(round));
            // Throwing it away closes the window, whatever else fails, and writes no memo.
            boxes->answers = {true};
            QPointer<TForm_qrn> window = Form_qrn;
            QVERIFY(window->close());
            QCOMPARE(boxes->log.mid(2, 1), QStringList{ask});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!window);
            if (situation == "removed")
                QCOMPARE(QDir(file->dir()).entryList(QDir::Files), QStringList());
            else
                QCOMPARE(FileCheck(file->dataPath()).contents(), contents);
        }
    }
};

QTEST_MAIN(tst_iofaults)
#include "tst_iofaults.moc"
