#include "BackupCommands.h"

#include "BackupDialog.h"
#include "BackupFolder.h"
#include "BackupPasswordDialog.h"
#include "BackupRekey.h"
#include "BackupRestore.h"
#include "BoxOwner.h"
#include "DataError.h"
#include "ErrorAdvice.h"
#include "GridHint.h"
#include "Guarded.h"
#include "MemoCommands.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "PasswordDigest.h"
#include "WorkProgress.h"

#include <QAction>
#include <QEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBackupNiceness = 10;
// What a restore put in place stays readable beside the grid a little longer than a hint.
constexpr int kRestoredHintMs = 8000;

QString timeText(const QDateTime& taken)
{
    return taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What the user is told of the backups a password change could not lock.
QString leftQuestion(const QList<BackupRekey::Left>& left)
{
    QString text = QStringLiteral("下列备份没有改用新密码加密，不输入新密码也能打开：\n");
    QString reason;
    for (const BackupRekey::Left& backup : left) {
        text += timeText(backup.backup.taken) + (backup.opens == BackupRekey::Opens::BuiltIn
                                                     ? QStringLiteral("（不用密码即可打开）\n")
                                                     : QStringLiteral("（用原来的密码可以打开）\n"));
        if (reason.isEmpty())
            reason = backup.reason;
    }
    if (!reason.isEmpty())
        text += QStringLiteral("原因：%1\n").arg(reason);
    return text + QStringLiteral("\n删除这些备份吗？删除后就不能用它们恢复了。");
}

} // namespace

BackupCommands::BackupCommands(MemoWindow& window)
    : QObject(&window.widget())
    , now([&window] { return QDateTime(window.currentDate(), QTime::currentTime()); })
    , m_window(window)
{
    setObjectName(QStringLiteral("BackupCommands"));
    connect(window.memoCommands().backups, &QAction::triggered, this,
            guard(this, &BackupCommands::showBackups));
}

BackupCommands::~BackupCommands()
{
    // A backup still running stops at its next step and removes its unfinished copy.
    if (m_stop)
        m_stop->store(true);
    // A QThread must not be deleted while it runs, hence the wait. This path emits no backupEnded.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackupCommands::backUpAtStart()
{
    m_armed = true;
    if (m_window.widget().isVisible())
        QTimer::singleShot(startDelayMs, this, &BackupCommands::startBackup);
    else
        m_window.widget().installEventFilter(this);
}

bool BackupCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window.widget() && event->type() == QEvent::Show && m_armed) {
        m_window.widget().removeEventFilter(this);
        QTimer::singleShot(startDelayMs, this, &BackupCommands::startBackup);
    }
    return QObject::eventFilter(watched, event);
}

void BackupCommands::startBackup()
{
    if (!m_armed || m_thread || !m_window.session().connection().isOpen())
        return;
    if (m_protecting) {
        QTimer::singleShot(startDelayMs, this, &BackupCommands::startBackup);
        return;
    }
    m_armed = false;
    const QDateTime taken = now();
    const QString dataPath = m_window.dataFilePath();
    // Whether or not a backup is made today, nothing a killed backup or restore left half-made stays.
    BackupFolder(dataPath).removeLeftovers();
    if (BackupFolder(dataPath).hasBackupOn(taken.date()))
        return;
    m_outcome = std::make_shared<Outcome>();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    // The thread works on copies only: its own connection, the path and the key.
    m_thread = QThread::create(
        [outcome = m_outcome, stop = m_stop, dataPath, key = m_window.session().key(), taken] {
            // The backup yields the processor to the window: on Linux a thread has a niceness of its own.
            ::setpriority(PRIO_PROCESS, pid_t(::gettid()), kBackupNiceness);
            try {
                const BackupFolder folder(dataPath);
                outcome->path = folder.backUp(key, taken, [stop](qint64, qint64) { return !stop->load(); });
                if (!outcome->path.isEmpty())
                    folder.rotate(taken, key);
            } catch (const std::exception& e) {
                outcome->failure = ErrorAdvice::text(e);
            }
        });
    connect(m_thread, &QThread::finished, this, &BackupCommands::waitForBackup);
    m_thread->start();
}

void BackupCommands::waitForBackup()
{
    // The finished signal may arrive after a direct call has already collected the thread; that
    // second call ends here.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    notice.clear();
    if (!m_outcome->failure.isEmpty()) {
        notice = QStringLiteral("今天的自动备份没有完成：%1").arg(m_outcome->failure);
        qWarning("Quorrin: %s", qUtf8Printable(notice));
    }
    emit backupEnded(m_outcome->path, m_outcome->failure);
}

std::optional<std::pair<FileKey, qint64>> BackupCommands::opening(const QString& path) const
{
    // The test is for a value, not for a number above 0: a backup with no memos still counts as
    // opened. If neither key fits, the result is empty.
    for (const FileKey& key : {m_window.session().key(), FileKey::builtIn()})
        if (const std::optional<qint64> memos = BackupCopy::memoCount(path, key))
            return std::make_pair(key, *memos);
    return std::nullopt;
}

void BackupCommands::showBackups()
{
    waitForBackup();
    const BackupFolder folder(m_window.dataFilePath());
    const QList<BackupFolder::Backup> backups = folder.list();
    QList<BackupDialog::Row> rows;
    {
        // Each backup is opened with its key to count its memos, which takes a moment apiece.
        WorkProgress progress(&m_window.widget(), QStringLiteral("正在读取备份…"));
        for (const BackupFolder::Backup& backup : backups) {
            if (!progress(rows.size(), backups.size()))
                return;
            const auto opened = opening(backup.path);
            // One that opens with neither key is restored with its own password, asked for then.
            rows.append(
                {backup, opened ? std::optional<qint64>(opened->second) : std::nullopt, false, !opened});
        }
    }
    BackupDialog dialog(&m_window.widget(), folder.path(), rows, notice);
    // The question, the progress and a failure open over the list, which stays open until a
    // backup is in place.
    dialog.restoreChosen = [&](int row) {
        bool restored = false;
        runGuarded([&] { restored = row >= 0 && restore(rows[row].backup.path); });
        return restored;
    };
    dialog.exec();
}

std::optional<std::pair<FileKey, qint64>> BackupCommands::askForKey(const QString& path)
{
    std::optional<std::pair<FileKey, qint64>> opened;
    // Over the list the backup was chosen from.
    BackupPasswordDialog dialog(BoxOwner::of(&m_window.widget()), timeText(BackupFolder::takenOf(path)),
                                [&](const QString& password) {
                                    const FileKey key = FileKey::forPassword(password);
                                    if (const std::optional<qint64> memos = BackupCopy::memoCount(path, key))
                                        opened.emplace(key, *memos);
                                    return opened.has_value();
                                });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return opened;
}

bool BackupCommands::restore(const QString& path)
{
    auto opened = opening(path);
    if (!opened)
        opened = askForKey(path);
    if (!opened)
        return false;
    const FileKey key = opened->first;
    // The restored file has the backup's key: the question says which, a change of password
    // included.
    const bool samePassword = key == m_window.session().key();
    const bool noPassword = key == FileKey::builtIn();
    const QString keyText =
        samePassword ? (noPassword ? QStringLiteral("恢复后，数据文件和现在一样不用密码即可打开。")
                                   : QStringLiteral("恢复后，数据文件仍用现在的密码加密。"))
        : noPassword ? QStringLiteral("这份备份不用密码即可打开：恢复后，数据文件不再用密码加密。")
                     : QStringLiteral("这份备份用另一个密码加密：恢复后，数据文件也用这个密码加密，"
                                      "登录时要输入它。");
    const QString taken = timeText(BackupFolder::takenOf(path));
    if (!MessagePresenter::instance().destructive(
            QStringLiteral(
                "用 %1 的备份（%2 条备忘）替换当前的数据文件吗？\n当前的数据文件会先另存为一份备份。\n%3")
                .arg(taken)
                .arg(opened->second)
                .arg(keyText)))
        return false;
    waitForBackup();
    bool restored = false;
    // The views are closed while the file is replaced: the window is not painted meanwhile, when
    // the progress dialog lets events through.
    m_window.widget().setUpdatesEnabled(false);
    const auto thaw = qScopeGuard([this] { m_window.widget().setUpdatesEnabled(true); });
    m_window.rewriteDataFile([&] {
        WorkProgress progress(&m_window.widget(), QStringLiteral("正在备份当前的数据文件…"));
        if (BackupFolder(m_window.dataFilePath()).backUp(m_window.session().key(), now(), progress).isEmpty())
            return;
        progress.setLabel(QStringLiteral("正在恢复备份…"));
        BackupRestore restore(m_window.dataFilePath(), path, key);
        try {
            restored = restore.run(m_window.rewriteSteps(), progress);
        } catch (...) {
            // Only the folder's flush failed: the file under the name is the restored one.
            if (restore.replaced())
                m_window.session().setKey(key);
            throw;
        }
        if (restored)
            m_window.session().setKey(key);
    });
    if (restored)
        m_window.gridHint().showHint(
            QStringLiteral("已恢复 %1 的备份：%2 条备忘").arg(taken).arg(opened->second) +
                (samePassword ? QString()
                 : noPassword ? QStringLiteral("，数据文件不再用密码加密")
                              : QStringLiteral("，登录密码已改为这份备份的密码")),
            kRestoredHintMs);
    return restored;
}

void BackupCommands::protectBackups(const FileKey& oldKey, const QString& newPassword)
{
    // Cleared, the password leaves each backup with the key it has: none is made readable to all.
    if (newPassword.isEmpty())
        return;
    // A backup still being made under the old key is locked with the others.
    waitForBackup();
    const QScopedValueRollback<bool> protecting(m_protecting, true);
    BackupRekey rekey(m_window.dataFilePath(), oldKey, FileKey::forPassword(newPassword),
                      passwordDigest(newPassword));
    {
        WorkProgress progress(&m_window.widget(), QStringLiteral("正在用新密码加密备份…"));
        rekey.run(progress);
    }
    if (rekey.left().isEmpty() || !MessagePresenter::instance().destructive(leftQuestion(rekey.left())))
        return;
    const QStringList kept = rekey.removeLeft();
    if (!kept.isEmpty())
        MessagePresenter::instance().information(
            QStringLiteral("下列备份无法删除，请检查备份文件夹的权限后手动删除：\n%1")
                .arg(kept.join(QLatin1Char('\n'))));
}
