#pragma once

#include "Compactor.h"

#include <QDate>
#include <QString>
#include <functional>

class BackupCommands;
class DBGrid;
class DBMemo;
class GridHint;
class MemoCommands;
class MemoSession;
class QWidget;

// What the commands beside the main window work through: its data file and views, the memo grid
// and editor, the group it shows, its clock, and the steps that close, rewrite and reopen the file.
// The main window is one; a command needs nothing else of it.
class MemoWindow {
public:
    // The window itself: the parent of a command's boxes, and what it watches for events.
    virtual QWidget& widget() = 0;
    virtual MemoSession& session() = 0;
    virtual const QString& dataFilePath() const = 0;
    virtual DBGrid& memoGrid() = 0;
    virtual DBMemo& memoEditor() = 0;
    // The short notices at the foot of the memo grid.
    virtual GridHint& gridHint() = 0;
    // The commands of the grid's and the editor's right-click menus.
    virtual MemoCommands& memoCommands() = 0;
    // The automatic backups, which a change of password locks too.
    virtual BackupCommands& backups() = 0;

    // The number of the group the selector shows, whether that is the row "全部", and its name.
    virtual qint64 selectedGroup() const = 0;
    virtual bool showsAll() const = 0;
    virtual QString selectedGroupName() const = 0;
    // Today's date by the window's clock.
    virtual QDate currentDate() const = 0;

    // Writes a pending memo change.
    virtual void postPendingMemo() = 0;
    // Connects to the data file with the session's key and brings back the stored view.
    virtual void openDataFile() = 0;
    // Closes the data file, runs job on it and opens it again (also when job fails, whose error is
    // then thrown).
    virtual void rewriteDataFile(const std::function<void()>& job) = 0;
    // The steps of a rewrite under the file's name: the tests' hook, and the lock moved to the
    // copy just before it takes the name.
    virtual Compactor::StepHook rewriteSteps() = 0;

protected:
    ~MemoWindow() = default;
};
