#include "PasswordLock.h"

#include "DataError.h"
#include "FileKey.h"
#include "Rekey.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

bool PasswordLock::openAtStart(TForm_qrn& window)
{
    return unlock(window, QString());
}

bool PasswordLock::unlock(TForm_qrn& window, const QString& password)
{
    window.fileKey = FileKey::forPassword(password);
    try {
        window.FormCreate();
        return true;
    } catch (const DataError& error) {
        window.fileKey = FileKey::builtIn();
        if (!FileKey::isWrongKey(error))
            throw;
    }
    // The key is refused before anything is read or written: the views stay closed.
    window.ADOConnection_qrn.close();
    return false;
}

void PasswordLock::change(TForm_qrn& window, const QString& newPassword)
{
    const FileKey newKey = FileKey::forPassword(newPassword);
    window.rewriteDataFile([&] {
        Rekey rekey(window.dataFilePath(), window.fileKey, newKey, passwordDigest(newPassword));
        try {
            rekey.run(window.compactionHook);
        } catch (...) {
            // Only the folder's flush failed: the file under the name already has the new key.
            if (rekey.replaced())
                window.fileKey = newKey;
            throw;
        }
        window.fileKey = newKey;
    });
}
