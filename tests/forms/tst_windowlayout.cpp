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

    void resize_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<bool>("checkBoxes");
        QTest::newRow("617") << 617 << false;
        QTest::newRow("618") << 618 << true;
        QTest::newRow("870") << 870 << true;
        QTest::newRow("1200") << 1200 << true;
    }
    void resize()
    {
        QFETCH(int, clientWidth);
        QFETCH(bool, checkBoxes);
        TForm_qrn* w = Form_qrn;
        w->resize(clientWidth, 500);
        QCOMPARE(w->width(), clientWidth);
        QCOMPARE(w->CheckBox_hh->isVisible(), checkBoxes);
        QCOMPARE(w->CheckBox_qm->isVisible(), checkBoxes);
        // The right buttons side by side, ending 3 pixels from the right edge.
        const QList<QPushButton*> right = {w->Button_fz, w->Button_zt, w->Button_ys, w->Button_yh,
                                           w->Button_mm, w->Button_gy, w->Button_tch};
        for (int i = 1; i < right.size(); ++i)
            QCOMPARE(right[i]->x(), right[i - 1]->geometry().right() + 1);
        QCOMPARE(w->Button_tch->geometry().right() + 1, clientWidth - 3);
        QVERIFY(w->Button_tch->width() <= 64);
        QVERIFY(w->Button_zj->width() <= 46);
        // The top row from the left, without overlaps up to the first right button.
        const QList<QWidget*> row = {w->Label_fz,  w->DBLookupComboBox_fz, w->Button_zj,   w->Button_shch,
                                     w->Button_bc, w->Label_day,           w->SpinEdit_day};
        for (int i = 1; i < row.size(); ++i)
            QVERIFY(row[i]->x() >= row[i - 1]->geometry().right() + 1);
        QVERIFY(w->SpinEdit_day->geometry().right() < w->Button_fz->x());
        // Grid, search box and editor fill the window.
        QCOMPARE(w->DBGrid_bg->height(), 500 - 30);
        QCOMPARE(w->DBGrid_bg->width(), w->SpinEdit_day->geometry().right());
        QCOMPARE(w->DBEdit_ssnr->geometry().right() + 1, clientWidth - 4);
        QCOMPARE(w->DBMemo_nr->geometry().right() + 1, clientWidth - 2);
        QCOMPARE(w->DBMemo_nr->height(), 500 - 51);
        QCOMPARE(w->DBMemo_nr->x(), w->CheckBox_hh->x());
    }

    void captionOnRepaint()
    {
        QCoreApplication::processEvents(); // the window is exposed and paints
        Form_qrn->setWindowTitle("Quorrin");
        Form_qrn->repaint();
        QCOMPARE(Form_qrn->windowTitle(), MainLayout::caption(QDate::currentDate()));
    }

private:
    TestDataFile file;
    RecordingPresenter boxes;
};

QTEST_MAIN(tst_windowlayout)
#include "tst_windowlayout.moc"
