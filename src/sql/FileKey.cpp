#include "FileKey.h"

#include "DataError.h"
#include "DataKey.h"

#include <algorithm>
#include <climits>
#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

namespace {

// A copy of its own, never shared with another QByteArray, so that wiping it reaches every byte
// of the passphrase this key holds and nothing else.
QByteArray ownCopy(const QByteArray& bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

// The bytes of a view as OpenSSL takes them: an empty view may hold no pointer at all, and
// OpenSSL wants a valid one even for no bytes.
const unsigned char* bytesOf(QByteArrayView view)
{
    static const unsigned char none = 0;
    return view.isEmpty() ? &none : reinterpret_cast<const unsigned char*>(view.data());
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
    , m_salt(other.m_salt)
    , m_keySpec(ownCopy(other.m_keySpec))
{
}

FileKey& FileKey::operator=(const FileKey& other)
{
    if (this != &other) {
        wipe();
        m_passphrase = ownCopy(other.m_passphrase);
        m_kdfIter = other.m_kdfIter;
        m_salt = other.m_salt;
        m_keySpec = ownCopy(other.m_keySpec);
    }
    return *this;
}

FileKey::~FileKey()
{
    wipe();
}

void FileKey::wipe()
{
    wipe(m_passphrase);
    forgetDerived();
}

void FileKey::wipe(QByteArray& secret)
{
    if (!secret.isEmpty()) {
        volatile char* bytes = secret.data();
        for (qsizetype i = 0; i < secret.size(); ++i)
            bytes[i] = 0;
    }
    secret.clear();
}

void FileKey::deriveFor(QByteArrayView salt)
{
    forgetDerived();
    // SQLCipher 3's derivation: a 32-byte key by PBKDF2-HMAC-SHA1 of the passphrase and salt,
    // done by the libcrypto SQLCipher itself runs on. A length of -1 would make OpenSSL measure
    // the passphrase as a C string, so lengths past an int are refused rather than cut.
    if (m_passphrase.size() > INT_MAX || salt.size() > INT_MAX)
        throw DataError(QStringLiteral("数据文件的密钥过长。"));
    QByteArray key(32, '\0');
    const int done = PKCS5_PBKDF2_HMAC_SHA1(
        reinterpret_cast<const char*>(bytesOf(m_passphrase)), int(m_passphrase.size()), bytesOf(salt),
        int(salt.size()), m_kdfIter, int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    if (done != 1) {
        wipe(key);
        throw DataError(QStringLiteral("无法算出数据文件的密钥。"));
    }
    QByteArray hex = key.toHex();
    // Made in place, so that no copy of the key is left behind unwiped.
    m_keySpec.reserve(hex.size() + 3);
    m_keySpec.append("x'").append(hex).append('\'');
    m_salt = salt.toByteArray();
    wipe(key);
    wipe(hex);
}

void FileKey::forgetDerived()
{
    wipe(m_keySpec);
    m_salt.clear();
}

bool FileKey::isDerivedFor(QByteArrayView salt) const
{
    return !m_keySpec.isEmpty() && !salt.isEmpty() && m_salt == salt;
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
    std::fill(utf8.begin(), utf8.end(), '\0');
    return key;
}

bool FileKey::operator==(const FileKey& other) const
{
    return m_kdfIter == other.m_kdfIter && m_passphrase == other.m_passphrase;
}

bool FileKey::isWrongKey(const DataError& error)
{
    return (error.sqliteCode() & 0xff) == SQLITE_NOTADB;
}
