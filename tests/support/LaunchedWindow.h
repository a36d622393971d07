#pragma once

#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QtTest>
#include <memory>

// The real main window started on a fresh data file holding memos, its boxes recorded: what a
// window test of the memo grid and editor begins with.
struct LaunchedWindow {
    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    void start(const QList<QVariantList>& memos)
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos(memos);
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }
};
