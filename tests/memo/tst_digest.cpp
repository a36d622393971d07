#include "PasswordDigest.h"

#include <QtTest>

// The password digest: known values, the bytes of Chinese passwords, and the properties the
// stored digests of earlier releases rely on.
class tst_digest : public QObject {
    Q_OBJECT

    static QString alphabet() { return "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; }

    // The digest worked out byte by byte from the password's code-page bytes.
    static QString reference(const QByteArray& password)
    {
        const QByteArray d = password + QByteArray("lhqazrpoxtbkcnivsgwme");
        QString digest;
        for (int i = 1; i <= 20; ++i) {
            const int sum = quint8(d.at(i - 1)) + quint8(d.at(i)) + quint8(d.at(21 - i - 1));
            digest += alphabet().at(sum % 62);
        }
        return digest;
    }

private slots:
    void knownDigests_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "bq3oIlnkx2bgahrJ5pm8";
        QTest::newRow("one letter") << "a"
                                    << "e5mieAfkjGo68draAckf";
        QTest::newRow("abc") << "abc"
                             << "052c677GAoxEqS93dcl5";
        QTest::newRow("digits") << "123456"
                                << "neohBydjevnthtGj99bg";
        QTest::newRow("mixed case") << "Password1"
                                    << "riEzwtqYm6fb9ErwAF1B";
        QTest::newRow("21 letters") << "abcdefghijklmnopqrstu"
                                    << "123456789abcdefghijk";
    }
    void knownDigests()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        const QString computed = passwordDigest(password);
        QCOMPARE(computed, digest);
        QCOMPARE(computed.size(), 20);
        for (const QChar c : computed)
            QVERIFY(alphabet().contains(c));
    }

    // A Chinese password is read as its GBK bytes (each character two bytes of 129 and up), so a
    // digest stored by an earlier release matches; a character outside GBK still has bytes.
    void codePageBytes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("digest");
        QTest::newRow("中文") << "中文" << QByteArray("\xd6\xd0\xce\xc4") << "Ingv95gtBsrHnhZ4xNXd";
        QTest::newRow("Chinese and digits") << "密码123"
                                            << QByteArray("\xc3\xdc\xc2\xeb"
                                                          "123")
                                            << "ipvsxqngtXmuoqxBfrSw";
        QTest::newRow("outside GBK") << "\U0001F600" << QByteArray("\x94\x39\xfc\x36")
                                     << "dGId95gtBsrHnhZ4fxw9";
    }
    void codePageBytes()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, digest);
        QCOMPARE(reference(bytes), digest);
        QCOMPARE(passwordDigest(password), digest);
    }

    // Only the first 21 bytes are read: longer passwords sharing them have the same digest.
    void onlyFirst21BytesCount_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ASCII") << "abcdefghijklmnopqrstu"
                               << "abcdefghijklmnopqrstuvwxyz";
        QTest::newRow("Chinese") << "一二三四五六七八九十x"
                                 << "一二三四五六七八九十x百千万";
        QTest::newRow("split character") << "一二三四五六七八九十百"
                                         << "一二三四五六七八九十白";
    }
    void onlyFirst21BytesCount()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(passwordDigest(first), passwordDigest(second));
        QVERIFY(passwordDigest(first.chopped(1)) != passwordDigest(first));
    }

    // A 1-byte password is read in the first and the last round only.
    void oneBytePasswordsDifferAtTheEnds()
    {
        const QString a = passwordDigest("a");
        const QString z = passwordDigest("Z");
        QVERIFY(a.front() != z.front());
        QVERIFY(a.back() != z.back());
        QCOMPARE(a.mid(1, 18), z.mid(1, 18));
    }
};

QTEST_GUILESS_MAIN(tst_digest)
#include "tst_digest.moc"
