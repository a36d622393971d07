#pragma once

#include <QString>

class MemoWindow;

// A password that locks the data file. A file whose account has a password can be keyed with that
// password (FileKey::forPassword): without it the file reads as noise, so the user name and
// every memo stay unreadable to anyone holding a copy. Start-up opens with the built-in key
// first; a file that does not open with it waits for the login to unlock it with the typed text.
class PasswordLock {
public:
    // Opens the window's data file with the built-in key (the window's FormCreate); false when the
    // file needs another key, which the login then asks for. Nothing is written either way.
    static bool openAtStart(MemoWindow& window);
    // Tries password as the file's key and opens the window on it; false when it does not open
    // the file (a wrong password), which writes nothing. Other failures throw.
    static bool unlock(MemoWindow& window, const QString& password);
    // Re-keys the open data file for newPassword (the built-in key for the empty one) and writes
    // its digest with it; the window works on the file again afterwards, with either key on failure.
    static void change(MemoWindow& window, const QString& newPassword);
};
