#include "CopyKey.h"

#include "BackupPasswordDialog.h"
#include "BoxOwner.h"
#include "DataError.h"
#include "Database.h"

bool CopyKey::opensWith(const QString& path, const FileKey& key)
{
    try {
        Database db(path, key, Database::Mode::ReadOnly);
        return true;
    } catch (const DataError&) {
        return false;
    }
}

std::optional<FileKey> CopyKey::find(QWidget* owner, const QString& path, const QList<FileKey>& known,
                                     const QString& prompt)
{
    for (const FileKey& tried : known + QList<FileKey>{FileKey::builtIn()})
        if (opensWith(path, tried))
            return tried;
    std::optional<FileKey> key;
    BackupPasswordDialog dialog(
        BoxOwner::of(owner),
        {QStringLiteral("MergePasswordDialog"), QStringLiteral("数据文件的密码"), prompt,
         QStringLiteral("数据文件的密码"), QStringLiteral("要合并的数据文件加密时用的密码"),
         QStringLiteral("不合并这个数据文件")},
        [&](const QString& password) {
            // The file may have been replaced while the dialog was up (a
            // sync engine's newer copy): the keys known are tried again.
            for (const FileKey& tried :
                 QList<FileKey>{FileKey::forPassword(password)} + known + QList<FileKey>{FileKey::builtIn()})
                if (opensWith(path, tried)) {
                    key = tried;
                    return true;
                }
            return false;
        });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return key;
}
