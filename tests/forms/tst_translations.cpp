#include "FontColorDialog.h"
#include "Fonts.h"
#include "MessagePresenter.h"
#include "ModalAnswerer.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Qt's own texts in Simplified Chinese: the standard buttons of every box, the editors' menus and
// the font dialog; the program's own texts stay as they are.
class tst_translations : public QObject {
    Q_OBJECT

    // A button's text without its keyboard mnemonic: "是(&Y)" reads "是".
    static QString plain(QString text)
    {
        return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove('&');
    }
private slots:
    void initTestCase()
    {
        QVERIFY(Translations::install());
        Fonts::install();
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "确定";
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "取消";
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "是";
        QTest::newRow("No") << int(QDialogButtonBox::No) << "否";
    }
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QDialogButtonBox box{QDialogButtonBox::StandardButton(button)};
        QCOMPARE(plain(box.button(QDialogButtonBox::StandardButton(button))->text()), text);
    }

    // The real boxes: the program's own captions and texts, Chinese buttons; a question defaults to 是.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("question") << "question"
                                  << "Quorrin" << QStringList{"是", "否"} << "是";
        QTest::newRow("confirm") << "confirm"
                                 << "确认" << QStringList{"确定", "取消"} << "取消";
        QTest::newRow("information") << "information"
                                     << "信息" << QStringList{"确定"} << "确定";
        QTest::newRow("error") << "error"
                               << "Quorrin" << QStringList{"确定"} << "确定";
    }
    void messageBoxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QString seenCaption;
        QStringList seenButtons;
        QString seenDefault;
        ModalAnswerer answer("QMessageBox", [&](QWidget* window) {
            auto* box = static_cast<QMessageBox*>(window);
            seenCaption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                seenButtons << plain(b->text());
            seenDefault = box->defaultButton() ? plain(box->defaultButton()->text()) : QString();
            box->reject();
        });
        MessagePresenter& boxes = MessagePresenter::instance();
        if (kind == "question")
            boxes.question("删除这条记录吗？");
        else if (kind == "confirm")
            boxes.confirm("删除这条记录吗？");
        else if (kind == "information")
            boxes.information("x");
        else
            boxes.error("x");
        QCOMPARE(seenCaption, caption);
        std::sort(seenButtons.begin(), seenButtons.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenDefault, defaultButton);
    }

    void editorMenu()
    {
        QLineEdit edit("text");
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text().section('\t', 0, 0).remove('&');
        for (const char* english : {"Undo", "Cut", "Copy", "Paste", "Select All"})
            QVERIFY2(!texts.contains(english), qPrintable(texts.join(", ")));
        QVERIFY2(texts.contains("全选(A)") || texts.contains("全选"), qPrintable(texts.join(", ")));
    }

    // The font button's dialog: Chinese, a Chinese sample, and OK alone changes nothing.
    void fontDialog_data()
    {
        QTest::addColumn<QString>("face");
        QTest::newRow("宋体") << "宋体";
        QTest::newRow("MS Sans Serif") << "MS Sans Serif";
    }
    void fontDialog()
    {
        QFETCH(QString, face);
        QFont shown(face);
        shown.setPixelSize(14);
        FontColorDialog dialog(shown, Qt::black);
        QCOMPARE(dialog.windowTitle(), QString("字体"));
        const QLineEdit* sample = dialog.sampleEdit();
        QVERIFY(sample);
        QVERIFY(sample->text().contains("中文"));
        const auto* sampleBox = qobject_cast<QGroupBox*>(sample->parentWidget());
        QVERIFY(sampleBox && !sampleBox->title().contains("Sample"));
        // The face the editor draws, found in the dialog's list rather than a default face.
        QCOMPARE(dialog.selectedFont().family(), QFontInfo(shown).family());
        QVERIFY(!dialog.fontChanged() && !dialog.colorChanged());
        QVERIFY(!dialog.selectedFont().italic() && !dialog.selectedFont().bold());
        QFont bold = dialog.selectedFont();
        // Styles go by their names in the face: Qt's own style words are translated now.
        bold.setStyleName("Bold");
        dialog.fontDialog()->setCurrentFont(bold);
        QVERIFY(dialog.fontChanged());
        dialog.setSelectedColor(Qt::red);
        QVERIFY(dialog.colorChanged());
        // Esc in the font lists cancels the whole dialog, not just the part that has the focus.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.fontDialog()->focusWidget() ? dialog.fontDialog()->focusWidget()
                                                           : dialog.fontDialog(),
                        Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(tst_translations)
#include "tst_translations.moc"
