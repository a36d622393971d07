#include "MainLayout.h"

#include <QtTest>

Q_DECLARE_METATYPE(MainLayout::Span)

// The main window's layout arithmetic with the design widths of its labels and check boxes
// (26, 24, 70, 59), and the caption.
class tst_mainlayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<bool>("checkBoxes");
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("spinner");
        QTest::addColumn<int>("leftButton");
        QTest::addColumn<int>("rightButton");
        QTest::addColumn<int>("checkOnTopLeft");
        // b = (617 - 26 - 47 - 24 - 40 - 14) / 10 = 46: no room for the check boxes.
        QTest::newRow("617 hides the check boxes") << 617 << false << 47 << 40 << 46 << 46 << 358;
        // b = (618 - 26 - 47 - 24 - 40 - 70 - 59 - 14) / 10 = 33.8, truncated.
        QTest::newRow("618 shows them") << 618 << true << 47 << 40 << 33 << 33 << 319;
        // 794 - 26 - 24 - 70 - 59 - 615 = 0: not above 0, so still narrow selectors.
        QTest::newRow("794 narrow selectors") << 794 << true << 47 << 40 << 46 << 51 << 358;
        QTest::newRow("795 wide selectors") << 795 << true << 92 << 49 << 46 << 46 << 412;
        // b = (870 - 26 - 92 - 24 - 49 - 70 - 59 - 14) / 10 = 53.6; with more than 20 pixels to spare
        // "最前面" stands 10 pixels after "自动换行" (342 + 70 + 10).
        QTest::newRow("870 b is 53") << 870 << true << 92 << 49 << 46 << 53 << 422;
        QTest::newRow("very wide caps at 46 and 64") << 3000 << true << 92 << 49 << 46 << 64 << 422;
    }
    void layout()
    {
        QFETCH(int, clientWidth);
        QFETCH(bool, checkBoxes);
        QFETCH(int, selector);
        QFETCH(int, spinner);
        QFETCH(int, leftButton);
        QFETCH(int, rightButton);
        QFETCH(int, checkOnTopLeft);
        const int clientHeight = 580;
        const MainLayout l = MainLayout::compute(clientWidth, clientHeight, MainLayout::Widths());

        QCOMPARE(l.checkBoxesVisible, checkBoxes);
        QCOMPARE(l.groupSelector.width, selector);
        QCOMPARE(l.moveToSelector.width, selector);
        QCOMPARE(l.spinner.width, spinner);
        // The top row runs on from the label "分组" at 3 without gaps between the three buttons.
        QCOMPARE(l.labelGroup, (MainLayout::Span{3, 26}));
        QCOMPARE(l.groupSelector.left, 30);
        QCOMPARE(l.leftButtons[0].left, 30 + selector + 2);
        for (int i = 0; i < MainLayout::kLeftButtons; ++i) {
            QCOMPARE(l.leftButtons[size_t(i)].width, leftButton);
            if (i > 0)
                QCOMPARE(l.leftButtons[size_t(i)].left, l.leftButtons[size_t(i - 1)].right());
        }
        QCOMPARE(l.labelDay.left, l.leftButtons[2].right() + 3);
        QCOMPARE(l.spinner.left, l.labelDay.right() + 1);
        // The right buttons stand side by side, the last 3 pixels from the right edge.
        for (int i = 0; i < MainLayout::kRightButtons; ++i) {
            QCOMPARE(l.rightButtons[size_t(i)].width, rightButton);
            QCOMPARE(l.rightButtons[size_t(i)].left, clientWidth - (7 - i) * rightButton - 3);
        }
        QCOMPARE(l.rightButtons[6].right(), clientWidth - 3);
        // Grid and check boxes follow the spinner.
        QCOMPARE(l.gridWidth, l.spinner.right() - 1);
        QCOMPARE(l.gridHeight, clientHeight - 30);
        QCOMPARE(l.titleColumnWidth, l.gridWidth - 96);
        QCOMPARE(l.checkWrap.left, l.spinner.right() + 3);
        QCOMPARE(l.checkOnTop.left, checkOnTopLeft);
        // Second row and editor; the search box and the editor stretch to the right edge.
        QCOMPARE(l.labelMoveTo.left, l.checkWrap.left + 3);
        QCOMPARE(l.moveToSelector.left, l.labelMoveTo.right());
        QCOMPARE(l.labelSearch.left, l.moveToSelector.right() + 3);
        QCOMPARE(l.searchField.left, l.labelSearch.right() + 3);
        QCOMPARE(l.labelContains.left, l.searchField.right() + 3);
        QCOMPARE(l.searchText.left, l.labelContains.right() + 3);
        QCOMPARE(l.searchText.right(), clientWidth - 4);
        QCOMPARE(l.editor.left, l.checkWrap.left);
        QCOMPARE(l.editor.right(), clientWidth - 2);
        QCOMPARE(l.editorHeight, clientHeight - 51);
    }

    void caption_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Wednesday") << QDate(2024, 5, 1) << "Quorrin 2024-05-01 星期三";
        QTest::newRow("Sunday") << QDate(2024, 5, 5) << "Quorrin 2024-05-05 星期日";
        QTest::newRow("Monday") << QDate(2024, 5, 6) << "Quorrin 2024-05-06 星期一";
        QTest::newRow("Saturday") << QDate(2025, 12, 27) << "Quorrin 2025-12-27 星期六";
    }
    void caption()
    {
        QFETCH(QDate, day);
        QFETCH(QString, caption);
        QCOMPARE(MainLayout::caption(day), caption);
    }
};

QTEST_APPLESS_MAIN(tst_mainlayout)
#include "tst_mainlayout.moc"
