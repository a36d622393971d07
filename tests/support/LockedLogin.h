#pragma once

#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

#include <QPushButton>
#include <QtTest>

// Starts the program on a data file that the built-in key does not open, as one locked with a
// password: the login asks for the password with no user name shown, a guess is refused with the
// login's own box, and the main window stays hidden. The program is closed again afterwards.
inline void guessAtLockedLogin(const QString& programPath, RecordingPresenter& boxes)
{
    QCOMPARE(Startup::launch(programPath), 0);
    QVERIFY(Form_dl && Form_dl->isVisible() && !Form_qrn->isVisible());
    QCOMPARE(Form_dl->Edit_yhm->text(), QString());
    Form_dl->Edit_mm->setText(QStringLiteral("猜的密码"));
    Form_dl->Button_dl->click();
    QCOMPARE(boxes.log, QStringList{QStringLiteral("information: 密码错误,请重新输入!")});
    QVERIFY(!Form_qrn->isVisible());
    delete Form_qrn;
}
