/*
 * Appends a fixed salt to the password's bytes and maps sums of three bytes to letters and digits.
 */
#include "PasswordDigest.h"

#include <QStringEncoder>
#include <algorithm>

QString passwordDigest(const QString& password)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char salt[] = "lhqazrpoxtbkcnivsgwme";
    QStringEncoder encoder("GB18030");
    QByteArray d = encoder.encode(password);
    // The loop reads up to byte(21), counted from 1, so these 21 bytes keep it in range even for
    // an empty password.
    d.append(salt, 21);
    const auto byte = [&](int i) {
        return static_cast<unsigned char>(d[i - 1]);
    };
    QString digest;
    digest.reserve(20);
    for (int i = 1; i <= 20; ++i)
        digest += QLatin1Char(alphabet[(byte(i) + byte(i + 1) + byte(21 - i)) % 62]);
    // The password's bytes do not stay behind in freed memory.
    std::fill(d.begin(), d.end(), '\0');
    return digest;
}
