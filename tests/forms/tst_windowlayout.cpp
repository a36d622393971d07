#include "ClickLabel.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "MainLayout.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The real main window lays itself out on every resize and sets its caption on every repaint.
class tst_windowlayout : public QObject {
    Q_OBJECT
private slots:
    void init() { QCOMPARE(Startup::launch(file.programPath()), 0); }
    void cleanup() { delete Form_qrn; }

    // The places the layout rule gives with the design widths of the labels (分组 26, 天数 24,
    // 转到-> 40, 搜索 and 包含 26) and check boxes (70, 59), worked out by hand: the wide selectors need a
    // client width above 794, the check boxes 618; the buttons share what is left.
    void resize_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<bool>("checkBoxes");
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("spinnerLeft");
        QTest::addColumn<int>("spinner");
        QTest::addColumn<int>("leftButton");
        QTest::addColumn<int>("rightButton");
        QTest::addColumn<int>("groupsLeft");
        QTest::addColumn<int>("wrapLeft");
        QTest::addColumn<int>("onTopLeft");
        QTest::addColumn<int>("searchLeft");
        QTest::newRow("617") << 617 << false << 47 << 245 << 40 << 46 << 46 << 292 << 288 << 358 << 491;
        QTest::newRow("618") << 618 << true << 47 << 206 << 40 << 33 << 33 << 384 << 249 << 319 << 452;
        QTest::newRow("794") << 794 << true << 47 << 245 << 40 << 46 << 51 << 434 << 288 << 358 << 491;
        QTest::newRow("795") << 795 << true << 92 << 290 << 49 << 46 << 46 << 470 << 342 << 412 << 590;
        QTest::newRow("866") << 866 << true << 92 << 290 << 49 << 46 << 53 << 492 << 342 << 422 << 590;
        QTest::newRow("870") << 870 << true << 92 << 290 << 49 << 46 << 53 << 496 << 342 << 422 << 590;
    }
    void resize()
    {
        QFETCH(int, clientWidth);
        QFETCH(bool, checkBoxes);
        QFETCH(int, selector);
        QFETCH(int, spinnerLeft);
        QFETCH(int, spinner);
        QFETCH(int, leftButton);
        QFETCH(int, rightButton);
        QFETCH(int, groupsLeft);
        QFETCH(int, wrapLeft);
        QFETCH(int, onTopLeft);
        QFETCH(int, searchLeft);
        TForm_qrn* w = Form_qrn;
        w->resize(clientWidth, 500);
        QCoreApplication::processEvents();
        const auto span = [](const QWidget* widget) {
            return QPair<int, int>(widget->x(), widget->width());
        };
        using Span = QPair<int, int>;
        QCOMPARE(w->CheckBox_hh->isVisible(), checkBoxes);
        QCOMPARE(w->CheckBox_qm->isVisible(), checkBoxes);
        QCOMPARE(w->CheckBox_hh->size(), QSize(70, 13));
        QCOMPARE(w->CheckBox_qm->size(), QSize(59, 13));
        QCOMPARE(span(w->Label_fz), Span(3, 26));
        QCOMPARE(span(w->DBLookupComboBox_fz), Span(30, selector));
        QCOMPARE(span(w->Button_zj), Span(30 + selector + 2, leftButton));
        QCOMPARE(span(w->Button_bc), Span(30 + selector + 2 + 2 * leftButton, leftButton));
        QCOMPARE(span(w->Label_day), Span(spinnerLeft - 25, 24));
        QCOMPARE(span(w->SpinEdit_day), Span(spinnerLeft, spinner));
        QCOMPARE(span(w->CheckBox_hh).first, wrapLeft);
        QCOMPARE(span(w->CheckBox_qm).first, onTopLeft);
        const QList<QPushButton*> right = {w->Button_fz, w->Button_zt, w->Button_ys, w->Button_yh,
                                           w->Button_mm, w->Button_gy, w->Button_tch};
        for (int i = 0; i < right.size(); ++i)
            QCOMPARE(span(right[i]), Span(groupsLeft + i * rightButton, rightButton));
        QCOMPARE(w->Button_tch->x() + rightButton, clientWidth - 3);
        // The grid ends a pixel short of the spinner's right edge; the second row starts 3 pixels
        // into "自动换行", the editor with it.
        QCOMPARE(span(w->DBGrid_bg), Span(1, spinnerLeft + spinner - 1));
        QCOMPARE(w->DBGrid_bg->height(), 500 - 30);
        QCOMPARE(span(w->Label_zd), Span(wrapLeft + 3, 40));
        QCOMPARE(span(w->DBLookupComboBox_zhdfz), Span(wrapLeft + 43, selector));
        QCOMPARE(span(w->DBEdit_ssnr), Span(searchLeft, clientWidth - searchLeft - 4));
        QCOMPARE(span(w->DBMemo_nr), Span(wrapLeft, clientWidth - wrapLeft - 2));
        QCOMPARE(w->DBMemo_nr->height(), 500 - 51);
    }

    // The caption names the day of the window's clock at each repaint, so it changes at the first
    // repaint after midnight.
    void captionOnRepaint()
    {
        QDate day(2024, 5, 1);
        Form_qrn->today = [&day] {
            return day;
        };
        QCoreApplication::processEvents(); // the window is exposed and paints
        Form_qrn->repaint();
        QCOMPARE(Form_qrn->windowTitle(), QString("Quorrin 2024-05-01 星期三"));
        day = QDate(2024, 5, 5);
        QCOMPARE(Form_qrn->windowTitle(), QString("Quorrin 2024-05-01 星期三"));
        Form_qrn->repaint();
        QCOMPARE(Form_qrn->windowTitle(), QString("Quorrin 2024-05-05 星期日"));
    }

private:
    TestDataFile file;
    RecordingPresenter boxes;
};

QTEST_MAIN(tst_windowlayout)
#include "tst_windowlayout.moc"
