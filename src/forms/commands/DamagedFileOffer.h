#pragma once

#include "FileKey.h"

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class MemoWindow;

// A data file found damaged at the start. Instead of an error box and the end, the user is offered
// the newest backup that opens and passes its check, selected in the "备份与恢复" list of every
// backup, or the program's end. A restore keeps the damaged file beside the restored one under a
// name of its own (FileDamage::keptName), never deleting it, and the restored file then opens as
// any data file does at the start. With no backup to offer, the error is reported as before.
//
// A file the built-in key does not read may be locked with a password rather than damaged: it goes
// to the login, unless it is cut off, which no key opens. When the typed password does not open it
// either but opens the newest backup, the backups are offered there, with a word on a password
// changed since; when the password opens it and it proves damaged, they are offered as at start.
class DamagedFileOffer {
public:
    // The start's open (PasswordLock::openAtStart): true when the window works on the file, false
    // when the login is to ask for its password, nothing when the user chose to quit. Throws the
    // open's error when no backup can be offered.
    static std::optional<bool> openAtStart(MemoWindow& window);
    // The login's unlock (PasswordLock::unlock): true when the file, or a backup put in its place,
    // is open; false for a password that opens neither. When the user chooses to quit instead of
    // restoring, login is rejected (which ends the program) and false returned.
    static bool unlock(MemoWindow& window, const QString& password, QDialog& login);

private:
    enum class Choice { NotOffered, Restored, Declined };
    // damaged: the file is known to be damaged (why says how); otherwise it merely did not open
    // with key, and only backups that key opens are offered. Closes the file first; on a restore
    // the session takes the key the restored file opens with.
    static Choice offer(MemoWindow& window, const FileKey& key, bool damaged, const QString& why);
    // Runs open, which sets opened; when it throws an error that shows the file damaged, the
    // newest sound backup is offered instead and the choice returned (NotOffered otherwise). An
    // error that shows no damage, or with no backup to offer, goes on up.
    static Choice openOrOffer(MemoWindow& window, const FileKey& key, const std::function<bool()>& open,
                              bool& opened);
};
