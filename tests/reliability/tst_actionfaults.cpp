#include "Advice.h"
#include "Compactor.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DataKey.h"
#include "FaultWindow.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "Unit_fz.h"
#include "Unit_xgmm.h"
#include "UserInput.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>

namespace {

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

} // namespace

// Disk failures along every write of the window's actions (memos posted, added and deleted, groups
// swapped, settings saved, the file compacted): for each k the k-th write (or sync) fails, once or
// from then on. Each time the user sees the error box, the file is consistent and holds what it held
// before, the window shows what the file holds, the change is still there to try again (a failed
// compaction leaves no copy behind), and once the disk works again the same action succeeds.
class tst_actionfaults : public QObject, FaultWindow {
    Q_OBJECT

    int tries = 0;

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

    void cleanup() { closeWindow(); }

    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: I/O faults of the window's actions: %ld faults injected and reported, %d "
              "actions retried with success",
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
        // A file missing under the name is waited for a moment (a sync engine puts its copy there)
        // before the user is told.
        QTRY_COMPARE_WITH_TIMEOUT(boxes->log, QStringList{error}, 10000);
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

QTEST_MAIN(tst_actionfaults)
#include "tst_actionfaults.moc"
