// Finding a title by the pinyin of its Chinese characters, the table the pinyin comes from, and
// the titles' syllable keys.

#include "PinyinKeys.h"
#include "PinyinMatch.h"
#include "PinyinTable.h"

#include <QTest>
#include <thread>

// QTest calls each _data() function first and then the test of the same name once for every row it
// added. keysWrittenInParts() has no data and runs once.
class PinyinTest : public QObject {
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void titles_data();
    void titles();
    void brokenUtf8_data();
    void brokenUtf8();
    void keysWrittenInParts();
};

void PinyinTest::readings_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("reading");
    QTest::newRow("年") << "年"
                        << "nian";
    QTest::newRow("总, zong not zhong") << "总"
                                        << "zong";
    QTest::newRow("安") << "安"
                        << "an";
    QTest::newRow("绿, ü as v") << "绿"
                                << "lv";
    QTest::newRow("〇") << "〇"
                        << "ling";
    // 㐀 is U+3400, outside the main block of Chinese characters that starts at U+4E00, so the
    // table has to cover both ranges.
    QTest::newRow("extension A 㐀") << "㐀"
                                    << "qiu";
    QTest::newRow("Latin letter stands for itself") << "A"
                                                    << "a";
    // An empty reading means that the character has no pinyin, as for the kana below. In a title
    // such a character ends a run.
    QTest::newRow("Chinese punctuation") << "，"
                                         << "";
    QTest::newRow("kana") << "あ"
                          << "";
}

void PinyinTest::readings()
{
    QFETCH(QString, character);
    QFETCH(QString, reading);
    // The table is asked by code point, so the text is converted from UTF-16 first; a character
    // beyond U+FFFF would take two units there.
    const char32_t c = character.toUcs4().value(0);
    QCOMPARE(QString::fromLatin1(PinyinTable::reading(c)), reading);
}

void PinyinTest::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("initials") << "年终总结"
                              << "nzzj" << true;
    QTest::newRow("initials inside") << "年终总结"
                                     << "zj" << true;
    QTest::newRow("full syllables") << "年终总结"
                                    << "nianzhong" << true;
    QTest::newRow("last cut short") << "年终总结"
                                    << "zongj" << true;
    // Only the last syllable typed may be cut anywhere: nian is whole and zh begins zhong. Earlier
    // ones must be whole or an initial, which is why nizhong further down finds nothing.
    QTest::newRow("last cut inside a syllable") << "年终总结"
                                                << "nianzh" << true;
    // Each character may be typed in its own way: nian in full, then z for 终 and z for 总. The next
    // row shows that 终 may also be given as zh.
    QTest::newRow("whole and initials mixed") << "年终总结"
                                              << "nianzz" << true;
    QTest::newRow("zh as initial") << "年终总结"
                                   << "nzhzj" << true;
    QTest::newRow("upper case") << "年终总结"
                                << "NZZJ" << true;
    // A match has to begin where a character's syllable begins. The an in nian does not count,
    // while 安 in the next row starts with it.
    QTest::newRow("syllable start only") << "年终总结"
                                         << "an" << false;
    QTest::newRow("an starts 安") << "安排会议"
                                  << "an" << true;
    QTest::newRow("not consecutive") << "年终总结"
                                     << "nz j" << false;
    QTest::newRow("skipping a character") << "年终总结"
                                          << "nzj" << false;
    QTest::newRow("not in order") << "年终总结"
                                  << "zjnz" << false;
    QTest::newRow("too long") << "年终总结"
                              << "nianzhongzongjiea" << false;
    QTest::newRow("cut short in the middle") << "年终总结"
                                             << "nizhong" << false;
    QTest::newRow("Latin letters themselves") << "PPT演示稿"
                                              << "pptys" << true;
    QTest::newRow("Latin then full") << "PPT演示稿"
                                     << "pptyanshi" << true;
    QTest::newRow("Chinese then Latin") << "项目Plan"
                                        << "xmplan" << true;
    // The digit ends the run after Q, so q and zj cannot be joined across it. The next row finds
    // zj, because a new run starts after the digit.
    QTest::newRow("Latin, not spelt as pinyin") << "Q3总结"
                                                << "qzj" << false;
    QTest::newRow("digit ends a run, next run") << "Q3总结"
                                                << "zj" << true;
    QTest::newRow("punctuation ends a run") << "年终，总结"
                                            << "nzzj" << false;
    QTest::newRow("space ends a run") << "年终 总结"
                                      << "zhongzong" << false;
    QTest::newRow("ü typed v") << "绿化"
                               << "lvh" << true;
    // ü is v in the table, but many people type u, so lu has to match 绿 as well as lv does.
    QTest::newRow("ü typed u") << "绿化"
                               << "luhua" << true;
    QTest::newRow("digits are not pinyin") << "年终总结"
                                           << "n1" << false;
    QTest::newRow("Chinese text is not pinyin") << "年终总结"
                                                << "年终" << false;
    QTest::newRow("empty text") << "年终总结"
                                << "" << false;
    QTest::newRow("empty title") << ""
                                 << "a" << false;
    QTest::newRow("kana") << "あいう"
                          << "a" << false;
}

void PinyinTest::titles()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(PinyinMatch(text).foundIn(title.toUtf8()), found);
}

// Bytes that are not valid UTF-8 read as characters without pinyin, each ending a run, and never
// hide the characters around them.
void PinyinTest::brokenUtf8_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    const QByteArray nian = QStringLiteral("年").toUtf8(); // E5 B9 B4
    const QByteArray zhong = QStringLiteral("终").toUtf8();
    // left(2) keeps E5 B9, a lead byte that announces three bytes and has only two. At the end of
    // the title the decoder must stop there without reading on.
    QTest::newRow("cut off at the end") << nian + nian.left(2) << "nian" << true;
    QTest::newRow("cut off, then a character") << nian + nian.left(2) + zhong << "zhong" << true;
    QTest::newRow("cut off ends the run") << nian + nian.left(2) + zhong << "nz" << false;
    QTest::newRow("lone continuation byte") << nian + QByteArray("\x80") + zhong << "nz" << false;
    // The bytes are joined at run time because a and b are hex digits: written as one literal,
    // they would become part of the \xE5 escape. E5 announces two more bytes, but the letters are
    // not continuation bytes and must still be found.
    QTest::newRow("lead byte before ASCII") << QByteArray("\xE5") + "ab"
                                            << "ab" << true;
    QTest::newRow("four-byte character between")
        << nian + QStringLiteral("😀").toUtf8() + zhong << "zhong" << true;
    QTest::newRow("two-byte character then Chinese")
        << QStringLiteral("é").toUtf8() + nian + zhong << "nz" << true;
}

void PinyinTest::brokenUtf8()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(PinyinMatch(text).foundIn(QByteArrayView(title)), found);
}

// Keys written by two threads into the room made for them, as the background readers write them,
// then the missing ones worked out by build(): every row's key is its title's, whoever made it.
void PinyinTest::keysWrittenInParts()
{
    std::vector<QByteArray> titles;
    std::vector<Cell> cells;
    for (int i = 0; i < 300; ++i)
        titles.push_back(
            (i % 2 ? QStringLiteral("年终总结%1") : QStringLiteral("Plan会议%1")).arg(i).toUtf8());
    for (const QByteArray& t : titles)
        cells.push_back(Cell::fromText(t.constData(), qint32(t.size())));
    const auto syllables = [](std::span<const std::uint16_t> key) {
        return std::vector<std::uint16_t>(key.begin(), key.end());
    };
    const auto expected = [&](int row) {
        // The buffer starts with one entry for each byte of the title and is then cut to the count
        // that writeSyllables() returns.
        std::vector<std::uint16_t> key(size_t(titles[size_t(row)].size()));
        key.resize(PinyinKeys::writeSyllables(titles[size_t(row)], key.data()));
        return key;
    };
    const auto bytes = [&](int from, int to) {
        size_t sum = 0;
        for (int row = from; row < to; ++row)
            sum += size_t(titles[size_t(row)].size());
        return sum;
    };

    PinyinKeys keys;
    // The second part's room holds only some of its titles' keys.
    std::vector<PinyinKeys::Writer> writers = keys.prepareParts(200, {bytes(0, 100), bytes(100, 200) / 4});
    QCOMPARE(writers.size(), size_t(2));
    QVERIFY(keys.prepareParts(200, {10}).empty()); // only on keys cleared
    // Sized before the threads start, so the vector does not move while they write. Each thread
    // has its own writer and its own half of the rows, and therefore no lock is needed.
    std::vector<PinyinKeys::Span> spans(200);
    {
        std::thread second([&] {
            for (int row = 100; row < 200; ++row)
                spans[size_t(row)] = writers[1].write(titles[size_t(row)]);
        });
        for (int row = 0; row < 100; ++row)
            spans[size_t(row)] = writers[0].write(titles[size_t(row)]);
        // The spans of the second half may be read only after the join. Adopting them is then left
        // to this one thread.
        second.join();
    }
    int unwritten = 0;
    for (int row = 0; row < 200; ++row) {
        keys.adopt(row, spans[size_t(row)]);
        unwritten += !spans[size_t(row)].known();
    }
    // Makes sure the small room really ran out, and that it did so for fewer than the 100 rows of
    // the second part. Otherwise the checks below would not meet both kinds of row.
    QVERIFY(unwritten > 0 && unwritten < 100);
    keys.forget(5);
    // Missing are the rows that found no room, row 5, whose key was just forgotten, and rows 200
    // to 299, which were never written.
    QCOMPARE(keys.missing(300), unwritten + 1 + 100);

    // A kept key is found without its title; a missing one is worked out from the title given.
    std::vector<std::uint16_t> scratch;
    for (int row = 0; row < 200; ++row) {
        // With an empty title find() has nothing to work a key out from, so a result here can only
        // be a kept key.
        if (spans[size_t(row)].known() && row != 5)
            QCOMPARE(syllables(keys.find(row, {}, scratch)), expected(row));
        else
            QVERIFY(keys.find(row, {}, scratch).empty());
    }
    QCOMPARE(syllables(keys.find(5, titles[5], scratch)), expected(5));

    // Built for more rows than there is room for: the kept keys move, the missing ones are made.
    keys.build(cells.data(), 300);
    // build() was given 300 rows while room was prepared for 200. Afterwards every row must be
    // found without its title, those adopted from the threads included.
    QCOMPARE(keys.missing(300), 0);
    for (int row = 0; row < 300; ++row)
        QCOMPARE(syllables(keys.find(row, {}, scratch)), expected(row));
}

// Neither the matching nor the keys need an application object, so the test runs without one.
QTEST_APPLESS_MAIN(PinyinTest)
#include "tst_pinyin.moc"
