#pragma once

// What the suites of damaged and hostile data (tst_damagedfiles, tst_oddvalues) share: the data file
// every started case begins with, the start-up through the window, and what the window shows.

#include "DataFile.h"
#include "Field.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using Rows = QList<QVariantList>;

inline TableView* memoView()
{
    return Form_qrn->ADOTable_qrn;
}

inline QStringList shownTitles()
{
    QStringList titles;
    for (int row = 0; row < memoView()->recordCount(); ++row)
        titles << memoView()->valueAt(row, memoView()->fieldIndex("标题")).toString();
    return titles;
}

// Closes the main window as the user does; true when it closed and freed itself.
inline bool closeMain()
{
    QPointer<TForm_qrn> window = Form_qrn;
    const bool accepted = window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return accepted && !window;
}

// A text from UTF-8 bytes that may hold NUL characters.
template <size_t N>
inline QString nul(const char (&utf8)[N])
{
    return QString::fromUtf8(utf8, N - 1);
}

inline QString repeated(const QString& unit, qsizetype length)
{
    QString text;
    text.reserve(length + unit.size());
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

inline QString message(const RecordingPresenter& boxes)
{
    return boxes.log.join('\n');
}

// The memos every started case begins with: two in group 1 (the stored choice), one in 2.
inline void baseMemos(const TestDataFile& file)
{
    file.setMemos({{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 1}, {"2024-05-03", "c", "z", 2}});
}

inline void launchShown(const TestDataFile& file, RecordingPresenter& boxes)
{
    QCOMPARE(Startup::launch(file.programPath()), 0);
    QVERIFY2(Form_qrn && Form_qrn->isVisible(), qPrintable(message(boxes)));
    QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
    QVERIFY2(boxes.log.isEmpty(), qPrintable(message(boxes)));
}

// A font size that wrapped around, or a window too large to paint, shows up as these: each test
// function fails on them.
inline void failOnBrokenPainting()
{
    QTest::failOnWarning(QRegularExpression("Pixel size <= 0|Painter not active"));
}
