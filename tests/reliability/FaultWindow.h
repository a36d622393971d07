#pragma once

// The main window over a data file of forty memos as the I/O fault suites (tst_actionfaults,
// tst_backupfaults, tst_filefaults) start it, the disk failures they inject, and what they check of
// the file afterwards.

#include "DataFile.h"
#include "FaultVfs.h"
#include "Field.h"
#include "FileCheck.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QFile>
#include <QSpinBox>
#include <QtTest>
#include <functional>
#include <memory>
#include <sqlcipher/sqlite3.h>

inline TableView* memos()
{
    return Form_qrn->ADOTable_qrn;
}

// The settings row as the window's settings save (baocun) writes it. Where the window stands on
// the screen is the placement tests' subject: it is taken from the settings view.
inline void settingsSaved(FileContents& contents)
{
    const std::vector<FieldDef> fields = DataFile::settingsFields();
    QVariantList& row = contents.tables[DataFile::settingsTable][0];
    const auto set = [&](const QString& name, const QVariant& value) {
        for (size_t f = 0; f < fields.size(); ++f)
            if (fields[f].name == name)
                row[qsizetype(f) + 1] = value; // after the rowid
    };
    for (const QString& name :
         {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("W"), QStringLiteral("H")})
        set(name, Form_qrn->ADOTable_chshh->fieldByName(name).asInteger());
    set(QStringLiteral("day"), Form_qrn->SpinEdit_day->value());
    set(QStringLiteral("索引"), memos()->sort());
    set(QStringLiteral("指针"), memos()->recNo() - 1);
}

struct FaultKind {
    const char* name;
    FaultVfs::Target target;
    int code;
    bool lasting;
    const char* message; // the engine's text as the error box shows it
};

inline const FaultKind kFaults[] = {
    {"I/O error at write k", FaultVfs::Target::Write, SQLITE_IOERR_WRITE, false, "disk I/O error"},
    {"disk full from write k", FaultVfs::Target::Write, SQLITE_FULL, true, "database or disk is full"},
    {"I/O error at sync k", FaultVfs::Target::Sync, SQLITE_IOERR_FSYNC, false, "disk I/O error"},
    {"syncs failing from k", FaultVfs::Target::Sync, SQLITE_IOERR_FSYNC, true, "disk I/O error"},
};

// The window and its data file, started afresh by each test function and closed by closeWindow()
// from its cleanup().
class FaultWindow {
protected:
    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    void start(const std::function<void()>& beforeLaunch = {})
    {
        file = std::make_unique<TestDataFile>();
        QList<QVariantList> rows;
        for (int i = 1; i <= 40; ++i)
            rows << QVariantList{QStringLiteral("2024-05-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("m%1").arg(i), QStringLiteral("text of memo %1").arg(i), 1};
        file->setMemos(rows);
        boxes = std::make_unique<RecordingPresenter>();
        if (beforeLaunch)
            beforeLaunch();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));
    }

    // One fresh open of the file: it holds exactly what is expected, and every view of the window
    // shows what the file holds.
    void checkFile(const FileContents& expected)
    {
        FileCheck check(file->dataPath(), Form_qrn->session().key());
        QCOMPARE(check.contents(), expected);
        for (TableView* view : {Form_qrn->ADOTable_yhb, Form_qrn->ADOTable_chshh, Form_qrn->ADOTable_qrn,
                                Form_qrn->ADOTable_fz, Form_qrn->ADOTable_zhdfz}) {
            const QString mismatch = check.viewMismatch(*view);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // What a test function leaves is undone: no fault armed, the window closed, the file writable
    // again and removed.
    void closeWindow()
    {
        FaultVfs::disarm();
        FaultVfs::denyWriting({});
        delete Form_qrn;
        boxes.reset();
        if (file)
            QFile::setPermissions(file->dataPath(), QFile::ReadOwner | QFile::WriteOwner);
        file.reset();
    }
};
