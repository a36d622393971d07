#include "ContactInfo.h"
#include "LoginClock.h"
#include "PasswordEdit.h"
#include "PasswordTries.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The login in front of the main window: no password, the right one, wrong ones, and leaving.
class tst_login : public QObject {
    Q_OBJECT

    // The digest of "abc", as an earlier release stored it.
    static QString abcDigest() { return "052c677GAoxEqS93dcl5"; }

    // Has to run before the launch, which decides from the stored digest whether to ask. Both
    // values are put between single quotes unchanged, so neither may contain one. Passing them to
    // arg() together replaces both places in one pass, so a percent sign in the user name is not
    // taken for a placeholder.
    static void setAccount(const TestDataFile& file, const QString& user, const QString& digest)
    {
        file.exec(QString("UPDATE \"用户表\" SET \"用户\" = '%1', \"密码\" = '%2'").arg(user, digest));
    }

    // The boxes shown, as "wrong" (wrong password) and "help" (the box with the contact line).
    static QStringList boxKinds(const QStringList& log)
    {
        QStringList kinds;
        for (const QString& entry : log) {
            if (entry == "information: 密码错误,请重新输入!")
                kinds << "wrong";
            else if (entry == "information: 如果重试仍无法进入系统,请联系作者!\n电子邮件:" +
                                  ContactInfo::email() + "  主页:" + ContactInfo::homeHost())
                kinds << "help";
            else
                kinds << entry;
        }
        return kinds;
    }

    static void freeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Follows the focus chain, which is a ring, from the given widget until it comes round again.
    // Labels and other widgets that Tab does not reach are passed over. The test stands at the end
    // of the loop because the start and the stop are the same widget.
    static QStringList tabOrder(QWidget* first)
    {
        QStringList names;
        QWidget* w = first;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w != first);
        return names;
    }

private slots:
    // Runs after failed cases too. Windows a case has already freed must have left their globals
    // null, so that deleting them again does nothing.
    void cleanup()
    {
        delete Form_dl;
        delete Form_qrn;
        freeClosedWindows();
    }

    void noPasswordGoesStraightIn()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn->isVisible());
        // At this point the login may never have been made, or may be hidden and waiting for its
        // deferred deletion. Both are accepted here, but after the next step it must be gone.
        QVERIFY(!Form_dl || !Form_dl->isVisible());
        freeClosedWindows();
        QVERIFY(!Form_dl);
        QVERIFY(boxes.log.isEmpty());
    }

    void asksBeforeTheMainWindow()
    {
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(!Form_qrn->isVisible());
        QVERIFY(Form_dl && Form_dl->isVisible());
        // The login is not modal, so launch() can return with it on show and leave the waiting to
        // the program's main event loop.
        QVERIFY(!Form_dl->isModal());
        QCOMPARE(Form_dl->windowTitle(), QString("登录"));
        QCOMPARE(Form_dl->size(), QSize(228, 93));
        QCOMPARE(Form_dl->font().family(), QString("宋体"));
        QCOMPARE(Form_dl->font().pixelSize(), 12);
        QVERIFY(!(Form_dl->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(Form_dl->Edit_yhm->text(), QString("张三"));
        QVERIFY(Form_dl->Edit_yhm->isReadOnly());
        QCOMPARE(Form_dl->Label1->text(), QString("用户名:"));
        QCOMPARE(Form_dl->Label3->text(), QString("密码:"));
        // The labels keep their left and are centred on the edits beside them.
        QCOMPARE(Form_dl->Label1->geometry(), QRect(19, 9, Form_dl->Label1->width(), 20));
        QCOMPARE(Form_dl->Label3->geometry(), QRect(19, 32, Form_dl->Label3->width(), 20));
        QVERIFY(Form_dl->Label1->alignment() & Qt::AlignVCenter);
        QCOMPARE(Form_dl->Edit_yhm->geometry(), QRect(63, 9, 146, 20));
        QCOMPARE(Form_dl->Edit_mm->geometry(), QRect(63, 32, 146, 20));
        QCOMPARE(Form_dl->Button_dl->geometry(), QRect(63, 58, 60, 25));
        QCOMPARE(Form_dl->Button_qx->geometry(), QRect(128, 58, 60, 25));
        QCOMPARE(Form_dl->Button_dl->text(), QString("登录"));
        QCOMPARE(Form_dl->Button_qx->text(), QString("取消"));
        QVERIFY(Form_dl->Button_dl->isDefault());
        // Asked of the dialog rather than the application, so the answer does not depend on the
        // window being active.
        QCOMPARE(Form_dl->focusWidget(), Form_dl->Edit_mm);
        QCOMPARE(tabOrder(Form_dl->Edit_mm), QStringList({"Edit_mm", "Button_dl", "Button_qx", "Edit_yhm"}));
        typeText(Form_dl->Edit_mm, "xy");
        // Fixes the mask as asterisks, where a style could use a different sign by default.
        QCOMPARE(Form_dl->Edit_mm->displayText(), QString("**"));
        QVERIFY(boxes.log.isEmpty());
    }

    // The password box takes at most 20 bytes of the old code page, a Chinese character counting
    // two; a keystroke that would pass the limit is refused.
    void passwordBoxTakes20Bytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("20 letters") << QString(20, 'a') << QString(20, 'a');
        QTest::newRow("21 letters") << QString(21, 'a') << QString(20, 'a');
        QTest::newRow("10 characters") << "一二三四五六七八九十"
                                       << "一二三四五六七八九十";
        QTest::newRow("11 characters") << "一二三四五六七八九十百"
                                       << "一二三四五六七八九十";
        // Nineteen letters leave one byte. The character needs two and is refused, but the b after
        // it still fits, so a refused key must not block the ones that follow.
        QTest::newRow("19 letters then a character") << QString(19, 'a') + "中b" << QString(19, 'a') + "b";
    }
    void passwordBoxTakes20Bytes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        typeText(Form_dl->Edit_mm, typed);
        QCOMPARE(Form_dl->Edit_mm->text(), kept);
    }

    void rightPasswordLetsIn_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("button") << false;
        QTest::newRow("Enter") << true;
    }
    void rightPasswordLetsIn()
    {
        QFETCH(bool, enter);
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        // This pointer turns null by itself when the dialog is destroyed, which makes the deletion
        // visible further down.
        QPointer<TForm_dl> dialog = Form_dl;
        QSignalSpy rejected(dialog, &QDialog::rejected);
        typeText(dialog->Edit_mm, "abc");
        if (enter)
            QTest::keyClick(dialog->Edit_mm, Qt::Key_Return);
        else
            dialog->Button_dl->click();
        QVERIFY(Form_qrn->isVisible());
        QVERIFY(!dialog->isVisible());
        // The password must be wiped at the moment of success, so this is checked while the dialog
        // still exists, before its deferred deletion is delivered.
        QVERIFY(dialog->Edit_mm->text().isEmpty());
        freeClosedWindows();
        QVERIFY(!dialog);
        QVERIFY(!Form_dl);
        // Rejection means leaving the program, so closing the login after the right password must
        // not raise it.
        QCOMPARE(rejected.count(), 0);
        QVERIFY(boxes.log.isEmpty());
    }

    // Each wrong password is answered, the box emptied; every fourth in a row brings the help box.
    void wrongPasswords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("in");
        const QString w = "wrong";
        QTest::newRow("one wrong") << abcDigest() << QStringList{"ab"} << QStringList{w} << false;
        QTest::newRow("fourth wrong brings help")
            << abcDigest() << QStringList{"x", "abcd", "ABC", ""} << QStringList{w, w, w, w, "help"} << false;
        QTest::newRow("fifth wrong only the first box")
            << abcDigest() << QStringList(5, "x") << QStringList{w, w, w, w, "help", w} << false;
        QTest::newRow("eighth wrong brings help again")
            << abcDigest() << QStringList(8, "x") << QStringList{w, w, w, w, "help", w, w, w, w, "help"}
            << false;
        QTest::newRow("right after three wrong")
            << abcDigest() << QStringList{"x", "y", "z", "abc"} << QStringList{w, w, w} << true;
        QTest::newRow("right after help box") << abcDigest() << QStringList{"x", "y", "z", "q", "abc"}
                                              << QStringList{w, w, w, w, "help"} << true;
        QTest::newRow("stored digest with one letter's case changed")
            << "052C677GAoxEqS93dcl5" << QStringList{"abc"} << QStringList{w} << false;
    }
    void wrongPasswords()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, boxes);
        QFETCH(bool, in);
        TestDataFile file;
        setAccount(file, "张三", stored);
        RecordingPresenter presenter;
        LoginClock clock;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QPointer<TForm_dl> dialog = Form_dl;
        QSignalSpy rejected(dialog, &QDialog::rejected);
        for (const QString& password : typed) {
            QVERIFY(!Form_qrn->isVisible());
            // Each try after the third wrong one waits its turn (waitsAfterThirdWrong).
            clock.passWait();
            QTRY_VERIFY(dialog->Button_dl->isEnabled());
            typeText(dialog->Edit_mm, password);
            dialog->Button_dl->click();
            if (dialog->isVisible()) {
                QVERIFY(dialog->Edit_mm->text().isEmpty());
                QCOMPARE(dialog->focusWidget(), dialog->Edit_mm);
            }
        }
        QCOMPARE(boxKinds(presenter.log), boxes);
        QCOMPARE(Form_qrn->isVisible(), in);
        QCOMPARE(dialog->isVisible(), !in);
        QCOMPARE(rejected.count(), 0);
    }

    // After the third wrong password in a row each further try waits longer: 1, 2, 4 ... seconds,
    // at most 30. Meanwhile "登录" is disabled and counts down, and nothing tries a password; the
    // wait outlasts a new start of the program, and the right password clears the count.
    void waitsAfterThirdWrong()
    {
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        RecordingPresenter boxes;
        LoginClock clock;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        const auto wrongBoxes = [&] {
            return boxKinds(boxes.log).count("wrong");
        };
        const QList<int> seconds = {0, 0, 1, 2, 4, 8, 16, 30, 30}; // after each wrong password
        for (int i = 0; i < seconds.size(); ++i) {
            QVERIFY(Form_dl->Button_dl->isEnabled());
            typeText(Form_dl->Edit_mm, "x");
            Form_dl->Button_dl->click();
            QCOMPARE(wrongBoxes(), i + 1);
            if (seconds[i] == 0) {
                QVERIFY(Form_dl->Button_dl->isEnabled());
                QCOMPARE(Form_dl->Button_dl->text(), QString("登录"));
                continue;
            }
            QVERIFY(!Form_dl->Button_dl->isEnabled());
            QCOMPARE(Form_dl->Button_dl->text(), QString("等 %1 秒").arg(seconds[i]));
            QCOMPARE(Form_dl->Button_dl->toolTip(),
                     QString("密码已连续输错 %1 次，请等 %2 秒后再试").arg(i + 1).arg(seconds[i]));
            // A moment before its end the wait still holds, down to its last second.
            clock.advance(seconds[i] * 1000 - 1);
            QTRY_COMPARE(Form_dl->Button_dl->text(), QString("等 1 秒"));
            QVERIFY(!Form_dl->Button_dl->isEnabled());
            clock.advance(1);
            QTRY_VERIFY(Form_dl->Button_dl->isEnabled());
            QCOMPARE(Form_dl->Button_dl->text(), QString("登录"));
            QCOMPARE(Form_dl->Button_dl->toolTip(), QString());
        }

        // During a wait not even the right password is tried, by the button or by Enter.
        typeText(Form_dl->Edit_mm, "x");
        Form_dl->Button_dl->click();
        QCOMPARE(Form_dl->Button_dl->text(), QString("等 30 秒"));
        const QStringList shown = boxes.log;
        typeText(Form_dl->Edit_mm, "abc");
        Form_dl->Button_dl->click();
        QTest::keyClick(Form_dl->Edit_mm, Qt::Key_Return);
        QVERIFY(!Form_qrn->isVisible());
        QCOMPARE(boxes.log, shown);

        // Starting the program again does not end the wait.
        delete Form_dl;
        delete Form_qrn;
        freeClosedWindows();
        clock.advance(10000);
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_dl->isVisible());
        QVERIFY(!Form_dl->Button_dl->isEnabled());
        QCOMPARE(Form_dl->Button_dl->text(), QString("等 20 秒"));
        clock.advance(20000);
        QTRY_VERIFY(Form_dl->Button_dl->isEnabled());
        typeText(Form_dl->Edit_mm, "abc");
        Form_dl->Button_dl->click();
        QVERIFY(Form_qrn->isVisible());

        // The right password cleared the count: two wrong ones again before any wait.
        delete Form_qrn;
        freeClosedWindows();
        QCOMPARE(Startup::launch(file.programPath()), 0);
        for (int i = 0; i < 2; ++i) {
            typeText(Form_dl->Edit_mm, "x");
            Form_dl->Button_dl->click();
            QVERIFY(Form_dl->Button_dl->isEnabled());
        }
    }

    // Wrong passwords typed on the command line count for the window too (and an hour without a
    // try forgets them).
    void waitAfterCommandLineGuesses()
    {
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        RecordingPresenter boxes;
        LoginClock clock;
        PasswordTries commandLine(file.dataPath());
        for (int i = 0; i < 4; ++i) { // four wrong: two seconds to wait
            clock.passWait();
            QCOMPARE(commandLine.begin(), qint64(0));
            commandLine.failed();
        }
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(!Form_dl->Button_dl->isEnabled());
        QCOMPARE(Form_dl->Button_dl->text(), QString("等 2 秒"));
        delete Form_dl;
        delete Form_qrn;
        freeClosedWindows();
        clock.advance(PasswordTries::forgetAfterMs);
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_dl->Button_dl->isEnabled());
        QCOMPARE(Form_dl->Button_dl->text(), QString("登录"));
        QCOMPARE(commandLine.failures(), 0);
        QVERIFY(boxes.log.isEmpty());
    }

    // "取消", Esc and the window manager's close end the program; the main window never shows
    // and nothing is written.
    void leavingEndsTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "button";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("window closed") << "close";
    }
    void leavingEndsTheProgram()
    {
        QFETCH(QString, how);
        TestDataFile file;
        setAccount(file, "张三", abcDigest());
        // Taken before the launch, so a write made while starting up would be noticed as well.
        const QByteArray before = file.bytes();
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QPointer<TForm_dl> dialog = Form_dl;
        typeText(dialog->Edit_mm, "ab");
        QSignalSpy rejected(dialog, &QDialog::rejected);
        // The program's event loop ends with status 0 through the dialog itself, not because its
        // last window closed; were it still running after the dialog's answer, it would end with 1.
        QApplication::setQuitOnLastWindowClosed(false);
        // The zero timer fires once exec() is running, because leaving can end the loop only when
        // there is one to end.
        QTimer::singleShot(0, dialog, [&] {
            if (how == "button")
                dialog->Button_qx->click();
            else if (how == "esc")
                QTest::keyClick(dialog->Edit_mm, Qt::Key_Escape);
            else
                dialog->close();
            // Bound to the application, not the dialog, so it would still fire if the dialog were
            // freed first. If leaving has ended the loop, this timer gets no turn in it and the
            // status stays 0.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        });
        const int status = QApplication::exec();
        // The setting belongs to the whole application and would otherwise carry over into the
        // cases that follow.
        QApplication::setQuitOnLastWindowClosed(true);
        QCOMPARE(status, 0);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!Form_qrn->isVisible());
        freeClosedWindows();
        QVERIFY(!dialog);
        QVERIFY(boxes.log.isEmpty());
        // The main window goes before the bytes are compared, so anything written during its
        // destruction would count too.
        delete Form_qrn;
        QCOMPARE(file.bytes(), before);
    }
};

QTEST_MAIN(tst_login)
#include "tst_login.moc"
