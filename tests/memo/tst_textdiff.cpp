/*
 * Checks TextDiff::of() against a table of text pairs, each with a limit and the exact run of
 * pieces expected. Each row goes through one test function, which flattens the pieces into a
 * single string to compare, then rebuilds both texts from the same pieces. No state is kept
 * between rows, so a new case needs only a new row.
 */
#include "TextDiff.h"

#include <QtTest>

// The differences between two texts, written "=same", "-removed", "+inserted" piece by piece.
class tst_textdiff : public QObject {
    Q_OBJECT

    static QString written(const std::vector<TextDiff::Piece>& pieces)
    {
        // No pieces give an empty string, while a piece with empty text would still show its bare
        // sign, so the rows also rule out empty pieces.
        QStringList parts;
        for (const TextDiff::Piece& piece : pieces)
            parts << (piece.kind == TextDiff::Kind::Same      ? QStringLiteral("=")
                      : piece.kind == TextDiff::Kind::Removed ? QStringLiteral("-")
                                                              : QStringLiteral("+")) +
                         piece.text;
        return parts.join(QLatin1Char('|'));
    }

private slots:
    void pieces_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // QFETCH needs this exact type, hence the qint64 casts on the small limits below.
        QTest::addColumn<qint64>("maxCells");
        QTest::addColumn<QString>("expected");
        const qint64 all = TextDiff::defaultCells;
        QTest::newRow("both empty") << ""
                                    << "" << all << "";
        QTest::newRow("the same") << "甲乙丙"
                                  << "甲乙丙" << all << "=甲乙丙";
        QTest::newRow("from nothing") << ""
                                      << "新的" << all << "+新的";
        QTest::newRow("to nothing") << "旧的"
                                    << "" << all << "-旧的";
        QTest::newRow("inserted in the middle") << "今天开会"
                                                << "今天下午开会" << all << "=今天|+下午|=开会";
        QTest::newRow("removed at the end") << "买菜，做饭"
                                            << "买菜" << all << "=买菜|-，做饭";
        QTest::newRow("replaced: removed before inserted") << "abc"
                                                           << "axc" << all << "=a|-b|+x|=c";
        QTest::newRow("changes apart, the rest shared") << "一二三四五"
                                                        << "一X三四Y五" << all << "=一|-二|+X|=三四|+Y|=五";
        // The shared start runs on into the second line's 第, so the insertion begins and ends
        // mid-line.
        QTest::newRow("lines") << "第一行\n第二行\n"
                               << "第一行\n第三行\n第二行\n"
                               << all << "=第一行\n第|+三行\n第|=二行\n";
        // 😀 and 😃 share their first half: the shared start stops before it.
        QTest::newRow("a character of two halves is never split")
            << QString::fromUtf8("a😀b") << QString::fromUtf8("a😃b") << all
            << QString::fromUtf8("=a|-😀|+😃|=b");
        // Past the shared A, 6 characters a side make 36 pairs, over the limit of 10; 3 lines a
        // side make 9.
        QTest::newRow("too long for characters: by lines")
            << "A1\nB\nC1"
            << "A2\nB\nC2" << qint64(10) << "=A|-1\n|+2\n|=B\n|-C1|+C2";
        // B is in both texts, yet is removed and inserted with its neighbours; only the shared
        // start and end stay.
        QTest::newRow("too long for lines as well: all of the rest")
            << "头\nA\nB\nC\n尾"
            << "头\nX\nB\nY\n尾" << qint64(1) << "=头\n|-A\nB\nC|+X\nB\nY|=\n尾";
    }
    void pieces()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, maxCells);
        QFETCH(QString, expected);
        const std::vector<TextDiff::Piece> pieces = TextDiff::of(from, to, maxCells);
        QCOMPARE(written(pieces), expected);
        // What is not inserted reads from, what is not removed reads to.
        QString before, after;
        for (const TextDiff::Piece& piece : pieces) {
            if (piece.kind != TextDiff::Kind::Inserted)
                before += piece.text;
            if (piece.kind != TextDiff::Kind::Removed)
                after += piece.text;
        }
        QCOMPARE(before, from);
        QCOMPARE(after, to);
    }
};

// No application object is created, so nothing tested here may rely on an event loop.
QTEST_APPLESS_MAIN(tst_textdiff)
#include "tst_textdiff.moc"
