// passwordDigest against the rule worked byte by byte: the password's GB18030 bytes followed by the
// salt, character i made from bytes i, i+1 and 21-i. Passwords come as UTF-8 and as raw UTF-16
// (lone surrogates included).

#include "FuzzSupport.h"
#include "PasswordDigest.h"

#include <QStringEncoder>

namespace {

QString reference(const QByteArray& passwordBytes)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray d = passwordBytes + QByteArray("lhqazrpoxtbkcnivsgwme");
    QString digest;
    for (int i = 1; i <= 20; ++i) {
        const unsigned sum = unsigned(quint8(d.at(i - 1))) + quint8(d.at(i)) + quint8(d.at(21 - i - 1));
        digest += QLatin1Char(alphabet[sum % 62]);
    }
    return digest;
}

void check(const QString& password)
{
    const QString digest = passwordDigest(password);
    if (digest.size() != 20)
        finding("a digest that is not 20 characters");
    for (const QChar c : digest)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            finding("a digest character outside the 62");
    QStringEncoder gb18030("GB18030");
    const QByteArray bytes = gb18030.encode(password);
    if (digest != reference(bytes))
        finding("the digest differs from the byte-level rule");
    // Only the first 21 bytes count.
    if (bytes.size() >= 21 && digest != reference(bytes.left(21)))
        finding("a byte after the 21st changed the digest");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    check(QString::fromUtf8(chars, qsizetype(size)));
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    // Plain ASCII is its own bytes.
    QByteArray ascii(chars, qsizetype(size));
    for (char& c : ascii)
        c = char(c & 0x7f);
    if (passwordDigest(QString::fromLatin1(ascii)) != reference(ascii))
        finding("an ASCII password's digest differs from the rule on its own bytes");
    return 0;
}
