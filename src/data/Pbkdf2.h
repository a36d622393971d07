#pragma once

#include <QByteArray>
#include <QByteArrayView>

// PBKDF2 with HMAC-SHA1 (RFC 8018), the derivation that turns a data file's passphrase and salt
// into its encryption key. Worked out here once per opened file, so that every further connection
// to the file can be handed the key itself instead of deriving it again.
class Pbkdf2 {
public:
    // The first length bytes of the derived key; its 20-byte blocks are worked out on two threads.
    static QByteArray hmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length);
    // The SHA-1 digest of bytes.
    static QByteArray sha1(QByteArrayView bytes);

    // Whether the processor's SHA instructions do the hashing; setPortable(true) makes the plain
    // code do it instead, so that tests cover both.
    static bool usesShaInstructions();
    static void setPortable(bool portable);
};
