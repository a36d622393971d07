// Any bytes opened as the data file, as the main window opens it (connect with the key, then the
// five views, every value read): the only way to fail is DataError. Anything else escaping, or a
// crash, is a finding.
//
// The cipher derives the file's key from the passphrase and the salt in the file's first 16 bytes
// with 64000 rounds of PBKDF2, which would hold the fuzzer to a few runs a second. So the key is
// derived here once a salt and handed over as a raw key ("x'...'"), which the cipher uses exactly as
// it would use the key it derives itself; LLVMFuzzerInitialize checks that on a fresh data file.

#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Field.h"
#include "Filter.h"
#include "FuzzSupport.h"
#include "MemoSession.h"
#include "TableView.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <openssl/evp.h>
#include <unistd.h>

namespace {

QString scratchPath()
{
    return QDir::temp().filePath(QStringLiteral("quorrin-fuzz-%1.dat").arg(::getpid()));
}

// The derived key for the salt at the start of a file (zero bytes where the file is shorter, as the
// engine reads it), in the cipher's raw-key form.
QByteArray keyFor(const QByteArray& start)
{
    static QHash<QByteArray, QByteArray> keys;
    QByteArray salt = start.left(16);
    salt.append(QByteArray(16 - salt.size(), '\0'));
    if (const auto it = keys.constFind(salt); it != keys.constEnd())
        return *it;
    unsigned char key[32];
    const QByteArray passphrase(kDataFileKey);
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                               64000, int(sizeof key), key) != 1)
        finding("PBKDF2 failed");
    if (keys.size() > 4096)
        keys.clear();
    const QByteArray raw = "x'" + QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex() + "'";
    keys.insert(salt, raw);
    return raw;
}

void openAll(const QString& path, const QByteArray& key)
{
    MemoSession session(path, FileKey(key));
    session.open();
    for (TableView* view : {&session.account(), &session.settings(), &session.memos(), &session.groups(),
                            &session.moveTargets()}) {
        for (int row = 0; row < view->recordCount(); ++row) {
            view->moveTo(row + 1);
            for (const FieldDef& def : view->fields()) {
                const Field field = view->fieldByName(def.name);
                (void)field.asInteger();
                (void)field.asString();
                (void)field.asBoolean();
                (void)field.asDate();
            }
        }
    }
    session.memos().setSort(QStringLiteral("日期 DESC"));
    session.memos().setSort(QStringLiteral("标题 ASC"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A file made as the program makes it opens with the key derived here.
    const QString path = scratchPath();
    QFile::remove(path);
    DataFile::createFresh(path, QByteArray(kDataFileKey), QStringLiteral("Quorrin"), QStringLiteral("x"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        finding("cannot read the fresh data file");
    try {
        openAll(path, keyFor(file.read(16)));
    } catch (const DataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        finding("the derived key does not open a fresh data file");
    }
    QFile::remove(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = scratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            finding("cannot write the scratch file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QFile::remove(path + QStringLiteral("-journal"));
    try {
        openAll(path, keyFor(QByteArray(reinterpret_cast<const char*>(data),
                                        qsizetype(std::min<size_t>(size, 16)))));
    } catch (const DataError&) {
        // The one way to fail.
    }
    return 0;
}
