#include "DamagedFileOffer.h"

#include "BackupCopy.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "BackupRestore.h"
#include "BoxOwner.h"
#include "DataError.h"
#include "FileDamage.h"
#include "Guarded.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "PasswordLock.h"
#include "WorkProgress.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The backups as the list shows them, each with the key it opens with, and the row offered.
struct Listing {
    QList<BackupDialog::Row> rows;
    QList<std::optional<FileKey>> keys;
    int offered = -1;
};

// Every backup, newest first, opened with the first of keys that opens it (which counts its
// memos); the newest that open are checked until one passes, and that one is offered. Nothing when
// the user stopped the reading.
std::optional<Listing> readBackups(const QList<BackupFolder::Backup>& backups, const QList<FileKey>& keys)
{
    Listing out;
    WorkProgress progress(nullptr, QStringLiteral("正在检查备份…"));
    for (const BackupFolder::Backup& backup : backups) {
        if (!progress(out.rows.size(), backups.size()))
            return std::nullopt;
        BackupDialog::Row row{backup, std::nullopt};
        std::optional<FileKey> opening;
        for (const FileKey& key : keys)
            if ((row.memos = BackupCopy::memoCount(backup.path, key))) {
                opening = key;
                break;
            }
        if (opening && out.offered < 0) {
            try {
                row.memos = BackupCopy::check(backup.path, *opening);
                out.offered = int(out.rows.size());
            } catch (const DataError&) {
                row.damaged = true;
            }
        }
        out.rows.append(row);
        out.keys.append(opening);
    }
    return out;
}

QString timeOf(const BackupFolder::Backup& backup)
{
    return backup.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

DamagedFileOffer::Choice DamagedFileOffer::openOrOffer(MemoWindow& window, const FileKey& key,
                                                       const std::function<bool()>& open, bool& opened)
{
    try {
        opened = open();
        return Choice::NotOffered;
    } catch (const DataError& error) {
        if (!FileDamage::shows(error, window.dataFilePath(), key))
            throw;
        const Choice choice = offer(window, key, true, error.message());
        if (choice == Choice::NotOffered)
            throw;
        return choice;
    }
}

std::optional<bool> DamagedFileOffer::openAtStart(MemoWindow& window)
{
    const FileKey key = FileKey::builtIn();
    bool opened = false;
    Choice choice = openOrOffer(
        window, key, [&] { return PasswordLock::openAtStart(window); }, opened);
    if (opened)
        return true;
    if (choice == Choice::NotOffered) {
        // The login is to ask for a password, unless the file is cut off inside a page: no key
        // opens that, so it is damaged whether locked or not.
        if (!FileDamage::isCutOff(window.dataFilePath()))
            return false;
        choice = offer(window, key, true, QStringLiteral("文件不完整：比一页还短，或最后一页被截断。"));
        if (choice == Choice::NotOffered)
            return false;
    }
    if (choice == Choice::Declined)
        return std::nullopt;
    window.openDataFile();
    return true;
}

bool DamagedFileOffer::unlock(MemoWindow& window, const QString& password, QDialog& login)
{
    const FileKey key = FileKey::forPassword(password);
    bool opened = false;
    const Choice choice = openOrOffer(
        window, key, [&] { return PasswordLock::unlock(window, password); }, opened);
    if (opened)
        return true;
    if (choice == Choice::Declined) {
        login.reject();
        return false;
    }
    // A password the file refuses: the newest backup tells whether the file may be damaged.
    if (choice == Choice::NotOffered && offer(window, key, false, QString()) != Choice::Restored)
        return false;
    window.openDataFile();
    return true;
}

DamagedFileOffer::Choice DamagedFileOffer::offer(MemoWindow& window, const FileKey& key, bool damaged,
                                                 const QString& why)
{
    window.session().close();
    const QString dataPath = window.dataFilePath();
    const BackupFolder folder(dataPath);
    const QList<BackupFolder::Backup> backups = folder.list();
    if (backups.isEmpty())
        return Choice::NotOffered;
    // A password that opens no file tells nothing unless it opens the newest backup: each try
    // costs a key derivation, and a mistyped password should cost no more than one.
    if (!damaged && !BackupCopy::memoCount(backups.first().path, key))
        return Choice::NotOffered;
    QList<FileKey> keys{key};
    if (damaged && !(key == FileKey::builtIn()))
        keys.append(FileKey::builtIn());
    const std::optional<Listing> listing = readBackups(backups, keys);
    if (!listing || listing->offered < 0)
        return Choice::NotOffered;

    const QString target = FileIdentity::targetPath(dataPath);
    const QString kept = FileDamage::keptName(target, QDateTime::currentDateTime());
    const QString keptPath = QDir::toNativeSeparators(QFileInfo(target).dir().filePath(kept));
    const QString shownPath = QDir::toNativeSeparators(dataPath);
    const QString notice =
        damaged ? QStringLiteral(
                      "数据文件已损坏，无法打开。可以用备份恢复它：已选中最新的完好备份，点“恢复”即可；"
                      "点“退出”结束程序，什么也不改动。\n%1\n%2\n"
                      "恢复时，损坏的数据文件不会删除，而是改名为 %3 留在原处。")
                      .arg(why, shownPath, keptPath)
                : QStringLiteral(
                      "这个密码打不开数据文件，却能打开最新的备份。如果数据文件已损坏，可以用已选中的完好备份"
                      "恢复它；如果密码在那之后改过，请点“返回”，用现在的密码登录。\n%1\n"
                      "恢复时，打不开的数据文件不会删除，而是改名为 %2 留在原处。")
                      .arg(shownPath, keptPath);
    // Over the login when it asked; at the start no window is shown yet.
    BackupDialog dialog(BoxOwner::of(), folder.path(), listing->rows, notice);
    dialog.Table_bf->selectRow(listing->offered);
    dialog.Button_gb->setText(damaged ? QStringLiteral("退出") : QStringLiteral("返回"));
    dialog.Button_gb->setAccessibleDescription(damaged ? QStringLiteral("不恢复，结束程序")
                                                       : QStringLiteral("不恢复，回到登录"));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0)
            return Choice::Declined;
        const int chosen = dialog.chosen();
        const std::optional<FileKey>& backupKey = listing->keys[chosen];
        if (!backupKey)
            continue;
        const BackupFolder::Backup& backup = listing->rows[chosen].backup;
        bool restored = false;
        // A restore that fails leaves the file as it was, and the list is offered again.
        runGuarded([&] {
            WorkProgress progress(nullptr, QStringLiteral("正在恢复备份…"));
            BackupRestore restore(dataPath, backup.path, *backupKey);
            restore.keepReplacedAs(kept);
            try {
                restored = restore.run(window.rewriteSteps(), progress);
            } catch (...) {
                // Only the folder's flush failed: the file under the name is the restored one.
                restored = restore.replaced();
                throw;
            }
        });
        if (!restored)
            continue;
        window.session().setKey(*backupKey);
        MessagePresenter::instance().information(
            QStringLiteral("已用 %1 的备份恢复数据文件。\n原来的数据文件没有删除，已改名为：\n%2")
                .arg(timeOf(backup), keptPath));
        return Choice::Restored;
    }
}
