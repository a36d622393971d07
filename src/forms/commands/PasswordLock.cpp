#include "PasswordLock.h"

#include "DataError.h"
#include "FileKey.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "PasswordDigest.h"
#include "Rekey.h"

#include <QFile>

namespace {

// An unencrypted SQLite file begins with the engine's own header, which an encrypted file never
// shows: such a file is never one locked with a password.
bool isPlainDatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

} // namespace

bool PasswordLock::openAtStart(MemoWindow& window)
{
    if (unlock(window, QString()))
        return true;
    // No password can open it: the engine's error is reported as it is.
    if (isPlainDatabase(window.dataFilePath()))
        window.openDataFile();
    return false;
}

bool PasswordLock::unlock(MemoWindow& window, const QString& password)
{
    window.session().setKey(FileKey::forPassword(password));
    try {
        window.openDataFile();
        return true;
    } catch (const DataError& error) {
        window.session().setKey(FileKey::builtIn());
        if (!FileKey::isWrongKey(error))
            throw;
    }
    // The key is refused before anything is read or written: the views stay closed.
    window.session().close();
    return false;
}

void PasswordLock::change(MemoWindow& window, const QString& newPassword)
{
    const FileKey newKey = FileKey::forPassword(newPassword);
    window.rewriteDataFile([&] {
        Rekey rekey(window.dataFilePath(), window.session().key(), newKey, passwordDigest(newPassword));
        try {
            rekey.run(window.rewriteSteps());
        } catch (...) {
            // Only the folder's flush failed: the file under the name already has the new key.
            if (rekey.replaced())
                window.session().setKey(newKey);
            throw;
        }
        window.session().setKey(newKey);
    });
}
