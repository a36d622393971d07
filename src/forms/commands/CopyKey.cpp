#include "CopyKey.h"

#include "BackupPasswordDialog.h"
#include "BoxOwner.h"
#include "DataError.h"
#include "Database.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

enum class Opening { Opens, WrongKey, Unreadable };

Opening open(const QString& path, const FileKey& key)
{
    try {
        Database db(path, key, Database::Mode::ReadOnly);
        return Opening::Opens;
    } catch (const DataError& e) {
        return FileKey::isWrongKey(e) ? Opening::WrongKey : Opening::Unreadable;
    }
}

} // namespace

std::optional<FileKey> CopyKey::firstOpening(const QString& path, const QList<FileKey>& keys)
{
    const QDeadlineTimer settle(settleMs);
    for (;;) {
        bool unreadable = false;
        for (const FileKey& key : keys) {
            const Opening opening = open(path, key);
            if (opening == Opening::Opens)
                return key;
            unreadable = unreadable || opening == Opening::Unreadable;
        }
        if (!unreadable || settle.hasExpired())
            return std::nullopt;
        QThread::msleep(50);
    }
}

std::optional<FileKey> CopyKey::find(QWidget* owner, const QString& path, const QList<FileKey>& known,
                                     const QString& prompt)
{
    std::optional<FileKey> key = firstOpening(path, known + QList<FileKey>{FileKey::builtIn()});
    if (key || !QFileInfo::exists(path))
        return key;
    BackupPasswordDialog dialog(BoxOwner::of(owner),
                                {QStringLiteral("MergePasswordDialog"), QStringLiteral("数据文件的密码"),
                                 prompt, QStringLiteral("数据文件的密码"),
                                 QStringLiteral("要合并的数据文件加密时用的密码"),
                                 QStringLiteral("不合并这个数据文件")},
                                [&](const QString& password) {
                                    // The file may have been replaced while the dialog was up (a
                                    // sync engine's newer copy): the keys known are tried again.
                                    key = firstOpening(path, QList<FileKey>{FileKey::forPassword(password)} +
                                                                 known + QList<FileKey>{FileKey::builtIn()});
                                    // Gone meanwhile (a conflict copy the other computer merged and
                                    // put away, which the sync engine took away here too): there is
                                    // nothing left to open, and the question ends without one.
                                    return key.has_value() || !QFileInfo::exists(path);
                                });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return key;
}
