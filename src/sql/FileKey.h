#pragma once

#include <QByteArray>
#include <QString>

class DataError;

// The key a data file is encrypted with: the passphrase handed to SQLCipher's PRAGMA key and the
// key-derivation cost (PRAGMA kdf_iter) the file was made with; every other cipher setting is
// SQLCipher 3's default. The built-in key takes SQLCipher 3's default cost; a password-keyed file
// takes the password's UTF-8 text at a cost four times as high, so that guessing passwords
// against a copy of the file is slow. The passphrase, and the encryption key derived from it, are
// overwritten when the key goes away.
class FileKey {
public:
    static constexpr int defaultKdfIter = 64000;   // SQLCipher 3's default
    static constexpr int passwordKdfIter = 256000; // SQLCipher 4's default

    // A passphrase at SQLCipher 3's default cost (every data file made before passwords locked it).
    FileKey(const QByteArray& passphrase, int kdfIter = defaultKdfIter);
    FileKey(const FileKey& other);
    FileKey& operator=(const FileKey& other);
    ~FileKey();

    // The key built into the program (build setting QUORRIN_DATA_KEY).
    static FileKey builtIn();
    // The key of a file locked with password: its UTF-8 text at passwordKdfIter. The empty
    // password stands for no password, the built-in key.
    static FileKey forPassword(const QString& password);

    const QByteArray& passphrase() const { return m_passphrase; }
    int kdfIter() const { return m_kdfIter; }
    // Equal passphrase and cost; a derived key remembered does not count.
    bool operator==(const FileKey& other) const;

    // Works out the encryption key this passphrase gives with salt (a data file's first 16
    // bytes) and remembers it, so that connections to that file skip the derivation.
    void deriveFor(QByteArrayView salt);
    void forgetDerived();
    // Whether a derived key is remembered for salt; keySpec() is then that key as SQLCipher takes
    // a raw key (x'hex').
    bool isDerivedFor(QByteArrayView salt) const;
    const QByteArray& keySpec() const { return m_keySpec; }

    // True when the engine could not read the file with the key it was given ("file is encrypted
    // or is not a database"): another key may open it.
    static bool isWrongKey(const DataError& error);

private:
    void wipe();
    static void wipe(QByteArray& secret);

    QByteArray m_passphrase;
    int m_kdfIter;
    QByteArray m_salt;
    QByteArray m_keySpec;
};
