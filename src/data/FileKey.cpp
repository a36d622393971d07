/*
 * Holds a passphrase with its derivation cost and overwrites the bytes whenever the key is
 * replaced or destroyed. Every copy has bytes of its own, so wiping one key leaves the others
 * usable.
 */
#include "FileKey.h"

#include "DataError.h"
#include "DataKey.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {

// A copy of its own, never shared with another QByteArray, so that wiping it reaches every byte
// of the passphrase this key holds and nothing else.
QByteArray ownCopy(const QByteArray& bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

FileKey::FileKey(const QByteArray& passphrase, int kdfIter)
    : m_passphrase(ownCopy(passphrase))
    , m_kdfIter(kdfIter)
{
}

FileKey::FileKey(const FileKey& other)
    : m_passphrase(ownCopy(other.m_passphrase))
    , m_kdfIter(other.m_kdfIter)
{
}

FileKey& FileKey::operator=(const FileKey& other)
{
    if (this != &other) {
        // The old bytes are overwritten before the assignment lets go of them; on self-assignment
        // this would destroy the source, hence the test above.
        wipe();
        m_passphrase = ownCopy(other.m_passphrase);
        m_kdfIter = other.m_kdfIter;
    }
    return *this;
}

FileKey::~FileKey()
{
    wipe();
}

void FileKey::wipe()
{
    if (!m_passphrase.isEmpty()) {
        // Writes through volatile are kept by the compiler even though the memory is not read
        // again.
        volatile char* bytes = m_passphrase.data();
        for (qsizetype i = 0; i < m_passphrase.size(); ++i)
            bytes[i] = 0;
    }
    m_passphrase.clear();
}

FileKey FileKey::builtIn()
{
    return FileKey(QByteArray(kDataFileKey));
}

FileKey FileKey::forPassword(const QString& password)
{
    if (password.isEmpty())
        return builtIn();
    QByteArray utf8 = password.toUtf8();
    FileKey key(utf8, passwordKdfIter);
    // The key made its own copy, so the encoded password can be overwritten here.
    std::fill(utf8.begin(), utf8.end(), '\0');
    return key;
}

bool FileKey::operator==(const FileKey& other) const
{
    return m_kdfIter == other.m_kdfIter && m_passphrase == other.m_passphrase;
}

bool FileKey::isWrongKey(const DataError& error)
{
    // The low byte of an extended code is its primary code, so extended forms match too; a code of
    // 0 does not.
    return (error.sqliteCode() & 0xff) == SQLITE_NOTADB;
}
