/*
 * Drives the two account dialogs through real clicks and keys, then compares the screen, the
 * message log and the stored account row with what each case expects. Before each data row, init
 * builds a fresh test file and message recorder, launches the program and logs in; cleanup takes
 * all of it down again. A case hands whileOpen a function that runs while the dialog is modal, and
 * that function copies results into locals, since the dialog is gone once whileOpen returns. The
 * macros then judge those copies, the recorder's log and the rows that account reads from the
 * file. Some cases launch the program a second time to see what the changed account does at login.
 */
#include "DataError.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"
#include "Unit_xgmm.h"
#include "Unit_xgyhm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The change-user-name and change-password dialogs, opened from the main window's "用户" and
// "密码": checking the current password, writing the account, and what the next start shows.
class tst_accountdialogs : public QObject {
    Q_OBJECT

    // The account of every case: "张三" with the password "abc".
    static QString abcDigest() { return "052c677GAoxEqS93dcl5"; }

    // Both are created in init and deleted in cleanup, so they are valid inside a case but never
    // carry over to the next data row.
    TestDataFile* m_file = nullptr;
    RecordingPresenter* m_boxes = nullptr;

    // Reads the user name and password digest from the file itself, not from the program's own
    // view of it. The key has to match the file's current one: once a non-empty password has been
    // set, the default key makes this throw DataError, which changePassword relies on.
    QList<QVariantList> account(const FileKey& key = FileKey::builtIn()) const
    {
        return m_file->rows("SELECT \"用户\", \"密码\" FROM \"用户表\"", key);
    }

    // Runs pending deleteLater deletions at once. Without an event loop turning between two steps
    // of a test they would stay queued, and a closed window would still seem to exist.
    static void freeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Starts the program on the test file and logs in when asked to.
    void start(const QString& password)
    {
        // The cleanup of the preceding case has already deleted this window, so the line relies on
        // Form_qrn reading null once its window is gone.
        delete Form_qrn;
        freeClosedWindows();
        QCOMPARE(Startup::launch(m_file->programPath()), 0);
        // The login appears only when the account needs a password, so the typing is conditional;
        // the main window must be visible by the end either way.
        if (Form_dl && Form_dl->isVisible()) {
            typeText(Form_dl->Edit_mm, password);
            Form_dl->Button_dl->click();
        }
        freeClosedWindows();
        QVERIFY(Form_qrn->isVisible());
    }

    // Presses the main window's button for kind ("user name" or "password") and runs act on the
    // modal dialog while it is open; a dialog still open afterwards is cancelled. Returns whether
    // the dialog was open and modal, and checks it was freed on closing.
    template <typename Act>
    bool whileOpen(const QString& kind, Act act)
    {
        // Stays false when the timer finds no dialog or finds one that is not the active modal
        // widget, so the caller's QVERIFY fails.
        bool modal = false;
        // Queued before the click because the click does not return while the dialog is modal; the
        // timer fires inside the dialog's own event loop. Capturing locals by reference works for
        // the same reason: this function is still waiting in the click when the lambda runs.
        QTimer::singleShot(0, Form_qrn, [&] {
            QDialog* dialog = kind == "user name" ? static_cast<QDialog*>(Form_xgyhm) : Form_xgmm;
            if (!dialog)
                return;
            modal = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // act may close the dialog, so it is watched through a QPointer. One that is still
            // open has to be rejected here, or the click below would never return.
            QPointer<QDialog> guard = dialog;
            act(dialog);
            if (guard && guard->isVisible())
                guard->reject();
        });
        (kind == "user name" ? Form_qrn->Button_yh : Form_qrn->Button_mm)->click();
        // Both globals must be null again, which shows that closing the dialog also freed it.
        return modal && !Form_xgyhm && !Form_xgmm;
    }

    // Gives null when no line edit has that object name; layout uses this to try one widget type
    // after another.
    static QLineEdit* edit(QDialog* dialog, const QString& name)
    {
        return dialog->findChild<QLineEdit*>(name);
    }
    static QPushButton* button(QDialog* dialog, const QString& name)
    {
        return dialog->findChild<QPushButton*>(name);
    }

    // Keys are object names and values the text to type. A QVariantMap iterates in key order, not
    // in the order written, so Edit_qrxmm is filled before Edit_xmm.
    static void type(QDialog* dialog, const QVariantMap& texts)
    {
        for (auto it = texts.begin(); it != texts.end(); ++it)
            typeText(edit(dialog, it.key()), it.value().toString());
    }

    // Lists the widgets that Tab reaches, by following Qt's focus chain. The chain is a ring, so
    // the walk ends when it is back at first, and the do-while form lets first itself be counted.
    // Labels and click-only widgets are in the chain too and are filtered out by their focus
    // policy.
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
    void init()
    {
        m_file = new TestDataFile;
        // Must come before start, which reads the account at launch. This changes the digest only:
        // the file stays on the built-in key, so account() works without an argument and the login
        // can show the user name.
        m_file->exec(QString("UPDATE \"用户表\" SET \"用户\" = '张三', \"密码\" = '%1'").arg(abcDigest()));
        m_boxes = new RecordingPresenter;
        start("abc");
    }
    void cleanup()
    {
        // The window and its pending deletions go first, while the recorder and the file it was
        // started with still exist.
        delete Form_qrn;
        freeClosedWindows();
        delete m_boxes;
        delete m_file;
    }

    // In places, a QPoint checks the position alone and a QRect checks position and size. The
    // first name in tabs is also the widget expected to have the focus on opening. Names in
    // bounded are boxes limited to ten characters.
    void layout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVariantMap>("places");
        QTest::addColumn<QVariantMap>("texts");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("bounded");
        // Edit_jyhm has a place and a text but is absent from tabs: the old name is displayed, and
        // Tab must pass over it.
        QTest::newRow("user name")
            << "user name"
            << "修改用户名" << QSize(234, 114)
            << QVariantMap{{"Label1", QPoint(11, 12)},           {"Edit_jyhm", QRect(68, 9, 153, 20)},
                           {"Label5", QPoint(11, 35)},           {"Edit_xyhm", QRect(68, 32, 153, 20)},
                           {"Label3", QPoint(11, 59)},           {"Edit_jmm", QRect(68, 55, 153, 20)},
                           {"Button_dl", QRect(68, 81, 60, 25)}, {"Button_qx", QRect(134, 81, 60, 25)}}
            << QVariantMap{{"Label1", "旧用户名:"}, {"Label5", "新用户名:"}, {"Label3", "您的密码:"},
                           {"Edit_jyhm", "张三"},   {"Button_dl", "确定"},   {"Button_qx", "取消"}}
            << QStringList{"Edit_xyhm", "Edit_jmm", "Button_dl", "Button_qx"} << QStringList{"Edit_jmm"}
            << QStringList{};
        QTest::newRow("password")
            << "password"
            << "修改密码" << QSize(244, 134)
            << QVariantMap{{"Label3", QPoint(11, 13)},           {"Edit_jmm", QRect(80, 9, 153, 20)},
                           {"Label2", QPoint(11, 36)},           {"Edit_xmm", QRect(80, 32, 153, 20)},
                           {"Label4", QPoint(11, 58)},           {"Edit_qrxmm", QRect(80, 55, 153, 20)},
                           {"Button_dl", QRect(80, 81, 60, 25)}, {"Button_qx", QRect(146, 81, 60, 25)},
                           {"Label_jg", QPoint(11, 112)}}
            << QVariantMap{{"Label3", "旧密码:"}, {"Label_jg", "密码加密数据文件，忘记后无法恢复！"},
                           {"Label2", "新密码:"}, {"Label4", "确认新密码:"},
                           {"Button_dl", "确定"}, {"Button_qx", "取消"}}
            << QStringList{"Edit_jmm", "Edit_xmm", "Edit_qrxmm", "Button_dl", "Button_qx"}
            << QStringList{"Edit_jmm", "Edit_xmm", "Edit_qrxmm"} << QStringList{"Edit_xmm", "Edit_qrxmm"};
    }
    void layout()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QVariantMap, places);
        QFETCH(QVariantMap, texts);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, bounded);
        QStringList wrong;
        // Mismatches are collected by name instead of using QCOMPARE here, because a failing macro
        // would return from the lambda alone. It also lets one run report all differences
        // together.
        const bool opened = whileOpen(kind, [&](QDialog* d) {
            const auto check = [&](bool ok, const QString& what) {
                if (!ok)
                    wrong << what;
            };
            check(d->windowTitle() == caption, "caption");
            check(d->size() == size, "size");
            check(!(d->windowFlags() & Qt::WindowCloseButtonHint), "close box");
            for (auto it = places.begin(); it != places.end(); ++it) {
                auto* w = d->findChild<QWidget*>(it.key());
                if (!w) {
                    wrong << it.key();
                    continue;
                }
                if (it.value().typeId() == QMetaType::QPoint)
                    check(w->pos() == it.value().toPoint(), it.key() + " place");
                else
                    check(w->geometry() == it.value().toRect(), it.key() + " place");
                if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w))
                    check(w->font().family() == "宋体" && w->font().pixelSize() == 12, it.key() + " font");
            }
            // If no label, line edit or button has the name, shown stays empty and the comparison
            // with the expected text fails, so a missing widget is reported as well.
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                QString shown;
                if (auto* l = d->findChild<QLabel*>(it.key()))
                    shown = l->text();
                else if (auto* e = edit(d, it.key()))
                    shown = e->text();
                else if (auto* b = button(d, it.key()))
                    shown = b->text();
                check(shown == it.value().toString(), it.key() + " text");
            }
            check(button(d, "Button_dl")->isDefault(), "default button");
            // Focus and tab order are checked before the typing below, which may move the focus.
            check(d->focusWidget() && d->focusWidget()->objectName() == tabs.first(), "first focus");
            check(tabOrder(d->focusWidget()) == tabs, "tab order");
            // Two typed characters must appear as exactly two asterisks, which proves both the
            // masking and that the box started empty.
            for (const QString& name : passwords) {
                typeText(edit(d, name), "pw");
                check(edit(d, name)->displayText() == "**", name + " shows *");
            }
            for (const QString& name : bounded) {
                // The "pw" typed above would take two of the ten places, so the box is emptied
                // first. Eleven characters are then typed and the last, 百, must be dropped; the
                // limit counts characters, not encoded bytes.
                edit(d, name)->clear();
                typeText(edit(d, name), "一二三四五六七八九十百");
                check(edit(d, name)->text() == "一二三四五六七八九十", name + " bounded");
            }
        });
        QVERIFY(opened);
        QCOMPARE(wrong, QStringList());
        QVERIFY(m_boxes->log.isEmpty());
    }

    // Refused input keeps the dialog open and the account as it was: a wrong current password
    // empties its box only, new passwords that differ empty both new-password boxes.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("typed");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("box");
        const QString wrong = "information: 密码错误,请重新输入!";
        const QString differ = "information: 您两次输入的新密码不匹配,请重新输入!";
        // "abd" differs from "abc" in its last letter only. The new name already typed must
        // survive the refusal.
        QTest::newRow("user name, wrong password")
            << "user name" << QVariantMap{{"Edit_xyhm", "李四"}, {"Edit_jmm", "abd"}}
            << QVariantMap{{"Edit_xyhm", "李四"}, {"Edit_jmm", ""}, {"Edit_jyhm", "张三"}} << "Edit_jmm"
            << wrong;
        // "ABC" against "abc" shows that the comparison is case-sensitive.
        QTest::newRow("password, wrong password")
            << "password" << QVariantMap{{"Edit_jmm", "ABC"}, {"Edit_xmm", "n1"}, {"Edit_qrxmm", "n1"}}
            << QVariantMap{{"Edit_jmm", ""}, {"Edit_xmm", "n1"}, {"Edit_qrxmm", "n1"}} << "Edit_jmm" << wrong;
        // With both mistakes made at once, only the wrong password is reported and n1 and n2 stay
        // in their boxes, so the current password has to be checked before the two new ones are
        // compared.
        QTest::newRow("password, wrong password and new ones differ")
            << "password" << QVariantMap{{"Edit_jmm", "ab"}, {"Edit_xmm", "n1"}, {"Edit_qrxmm", "n2"}}
            << QVariantMap{{"Edit_jmm", ""}, {"Edit_xmm", "n1"}, {"Edit_qrxmm", "n2"}} << "Edit_jmm" << wrong;
        // Here the current password is right and is kept, so the user retypes just the new pair,
        // starting at Edit_xmm.
        QTest::newRow("password, new ones differ")
            << "password" << QVariantMap{{"Edit_jmm", "abc"}, {"Edit_xmm", "n1"}, {"Edit_qrxmm", "n2"}}
            << QVariantMap{{"Edit_jmm", "abc"}, {"Edit_xmm", ""}, {"Edit_qrxmm", ""}} << "Edit_xmm" << differ;
    }
    void refusedInput()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, typed);
        QFETCH(QVariantMap, after);
        QFETCH(QString, focus);
        QFETCH(QString, box);
        const QList<QVariantList> before = account();
        bool open = false;
        QVariantMap shown;
        QString focused;
        QVERIFY(whileOpen(kind, [&](QDialog* d) {
            type(d, typed);
            button(d, "Button_dl")->click();
            // Recorded before whileOpen rejects a dialog that is still open; afterwards it could
            // not be told whether the click had closed it.
            open = d->isVisible();
            for (auto it = after.begin(); it != after.end(); ++it)
                shown[it.key()] = edit(d, it.key())->text();
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        }));
        QVERIFY(open);
        QCOMPARE(shown, after);
        QCOMPARE(focused, focus);
        QCOMPARE(m_boxes->log, QStringList{box});
        // The information box: caption "信息", its icon and one OK button.
        QCOMPARE(m_boxes->boxes, QStringList{"信息 | information | OK | " + box.section(": ", 1)});
        QCOMPARE(account(), before);
    }

    // The rows cover the button, Enter in the last box, and an empty new password, which is
    // accepted and removes the login.
    void changePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enter");
        QTest::newRow("letters") << "newpw" << false;
        QTest::newRow("Chinese, by Enter") << "新密码" << true;
        QTest::newRow("empty") << "" << false;
    }
    void changePassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, enter);
        QVERIFY(whileOpen("password", [&](QDialog* d) {
            type(d, {{"Edit_jmm", "abc"}, {"Edit_xmm", password}, {"Edit_qrxmm", password}});
            if (enter)
                QTest::keyClick(edit(d, "Edit_qrxmm"), Qt::Key_Return);
            else
                button(d, "Button_dl")->click();
        }));
        QCOMPARE(m_boxes->log, QStringList{"information: 修改密码成功!"});
        // A password locks the file with itself as the key, the digest kept in step; the empty
        // password leaves it on the built-in key.
        const FileKey key = FileKey::forPassword(password);
        QCOMPARE(account(key).first(), (QVariantList{"张三", passwordDigest(password)}));
        // For the empty password the built-in key still opens the file and a digest is stored, not
        // an empty field. For any other row the same read must throw, proving that the old key no
        // longer works.
        if (password.isEmpty())
            QCOMPARE(account().first().at(1).toString(), QString("bq3oIlnkx2bgahrJ5pm8"));
        else
            QVERIFY_THROWS_EXCEPTION(DataError, account());

        // The next start asks for the new password, or for none at all.
        m_boxes->log.clear();
        // The launch is repeated by hand rather than through start, because start would log in and
        // hide the states checked below.
        delete Form_qrn;
        freeClosedWindows();
        QCOMPARE(Startup::launch(m_file->programPath()), 0);
        if (password.isEmpty()) {
            // With no password the main window shows straight after launch. Deferred deletions are
            // run before checking that no login window is left.
            QVERIFY(Form_qrn->isVisible());
            freeClosedWindows();
            QVERIFY(!Form_dl);
        } else {
            // launch has already returned 0 here, with the login waiting and the main window still
            // hidden.
            QVERIFY(!Form_qrn->isVisible());
            // The user name is inside the locked file.
            QCOMPARE(Form_dl->Edit_yhm->text(), QString());
            typeText(Form_dl->Edit_mm, "abc");
            Form_dl->Button_dl->click();
            QVERIFY(!Form_qrn->isVisible());
            typeText(Form_dl->Edit_mm, password);
            Form_dl->Button_dl->click();
            QVERIFY(Form_qrn->isVisible());
            // The log was cleared before the relaunch, so this single entry belongs to the old
            // password "abc"; the new one was accepted without a message.
            QCOMPARE(m_boxes->log, QStringList{"information: 密码错误,请重新输入!"});
        }
    }

    // The name is stored exactly as typed: outer spaces are not trimmed, and an empty name is
    // accepted.
    void changeUserName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << "李四";
        QTest::newRow("spaces kept") << " Li Si ";
        QTest::newRow("empty") << "";
    }
    void changeUserName()
    {
        QFETCH(QString, name);
        QVERIFY(whileOpen("user name", [&](QDialog* d) {
            type(d, {{"Edit_xyhm", name}, {"Edit_jmm", "abc"}});
            QTest::keyClick(edit(d, "Edit_jmm"), Qt::Key_Return);
        }));
        QCOMPARE(m_boxes->log, QStringList{"information: 修改用户名成功!"});
        // The digest must be untouched, and reading with the default key shows that a new name
        // does not change the file's key. That is why the next login can display the name, unlike
        // after a password change.
        QCOMPARE(account().first(), (QVariantList{name, abcDigest()}));

        // The next start's login shows the new name.
        delete Form_qrn;
        freeClosedWindows();
        QCOMPARE(Startup::launch(m_file->programPath()), 0);
        QVERIFY(Form_dl && Form_dl->isVisible());
        QCOMPARE(Form_dl->Edit_yhm->text(), name);
        // This login was never answered, and cleanup deletes only Form_qrn, so it is removed here.
        delete Form_dl;
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("escape");
        QTest::newRow("user name, 取消") << "user name" << false;
        QTest::newRow("user name, Esc") << "user name" << true;
        QTest::newRow("password, 取消") << "password" << false;
        QTest::newRow("password, Esc") << "password" << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, escape);
        const QList<QVariantList> before = account();
        bool closed = false;
        QVERIFY(whileOpen(kind, [&](QDialog* d) {
            // The input would be accepted if confirmed: the current password is right and the new
            // ones match. An unchanged account is therefore due to cancelling, not to a refusal.
            if (kind == "user name")
                type(d, {{"Edit_xyhm", "李四"}, {"Edit_jmm", "abc"}});
            else
                type(d, {{"Edit_jmm", "abc"}, {"Edit_xmm", "n"}, {"Edit_qrxmm", "n"}});
            if (escape)
                QTest::keyClick(edit(d, "Edit_jmm"), Qt::Key_Escape);
            else
                button(d, "Button_qx")->click();
            // Has to be read inside the lambda, since whileOpen would itself reject a dialog that
            // had ignored the key or button.
            closed = !d->isVisible();
        }));
        QVERIFY(closed);
        QVERIFY(m_boxes->log.isEmpty());
        QCOMPARE(account(), before);
        QVERIFY(Form_qrn->isVisible());
    }

    // A write the file refuses is reported, the dialog stays open, and the account reads as the
    // file holds it: the old password still works, the new one does not.
    void failedWriteKeepsAccount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("user name") << "user name";
        QTest::newRow("password") << "password";
    }
    void failedWriteKeepsAccount()
    {
        QFETCH(QString, kind);
        // A new password rewrites the file under its key: the rewrite fails before the copy
        // replaces the file.
        if (kind == "password")
            Form_qrn->compactionHook = [](Compactor::Step step) {
                // Earlier steps pass, so the failure comes at the last moment before the original
                // file would be replaced.
                if (step == Compactor::Step::Rename)
                    throw DataError("kept");
            };
        else
            // The account table made anew, its row kept, with a constraint the new name breaks (no
            // trigger: none fires on the program's connections).
            m_file->exec("CREATE TABLE \"新表\" (\"用户\" TEXT, \"密码\" TEXT, CONSTRAINT kept CHECK "
                         "(\"用户\" <> '李四'));"
                         "INSERT INTO \"新表\" (rowid, \"用户\", \"密码\") SELECT rowid, \"用户\", \"密码\" "
                         "FROM \"用户表\";"
                         "DROP TABLE \"用户表\"; ALTER TABLE \"新表\" RENAME TO \"用户表\";");
        // Taken after the table has been rebuilt, so the later comparison covers what the dialog
        // did and not the preparation.
        const QList<QVariantList> before = account();
        bool open = false;
        QVERIFY(whileOpen(kind, [&](QDialog* d) {
            if (kind == "user name")
                type(d, {{"Edit_xyhm", "李四"}, {"Edit_jmm", "abc"}});
            else
                type(d, {{"Edit_jmm", "abc"}, {"Edit_xmm", "n"}, {"Edit_qrxmm", "n"}});
            button(d, "Button_dl")->click();
            open = d->isVisible();
        }));
        QVERIFY(open);
        QCOMPARE(m_boxes->log.size(), 1);
        // Both failures carry the word "kept", one as the exception's text and the other as the
        // constraint's name. Finding it in the box shows that the underlying reason reaches the
        // user, and the count of one rules out a success message as well.
        QVERIFY(m_boxes->log.first().startsWith("error: ") && m_boxes->log.first().contains("kept"));
        // This read uses the built-in key, so in the password case it also shows that the file was
        // not moved to the new key.
        QCOMPARE(account(), before);
        // The program's own view has to agree with the file: back in Browse with no edit pending,
        // and holding the old values, so the password check in the still open dialog keeps using
        // them.
        TableView* view = Form_qrn->ADOTable_yhb;
        QCOMPARE(view->state(), TableView::State::Browse);
        QCOMPARE(view->fieldByName("用户").asString(), QString("张三"));
        QCOMPARE(view->fieldByName("密码").asString(), abcDigest());
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots; a slot
// whose name ends in _data feeds its rows to the slot of the same name.
QTEST_MAIN(tst_accountdialogs)
#include "tst_accountdialogs.moc"
