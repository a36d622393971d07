/*
 * Times the main window from outside: an event filter on the whole application notices the memo
 * grid painting while a timer runs and events are pumped by hand. Opening leaves the window in
 * Form_qrn, which following a replaced file and closing then use. Either wait gives up after 60
 * seconds and ends in a DataError instead of a time.
 */
#include "WindowTiming.h"

#include "BackupCommands.h"
#include "DBGrid.h"
#include "DataError.h"
#include "FileFollower.h"
#include "Startup.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <cstdio>

namespace {

// Notes the first paint of the memo grid's cells, wherever the grid is.
class GridPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == QLatin1String("DBGrid_bg"))
            painted = true;
        // False passes the event on, so the grid still paints as usual.
        return false;
    }
};

} // namespace

double WindowTiming::showMainWindow(const QString& programPath, bool backUpAtStart)
{
    GridPaintWatch watch;
    // Installed before the launch, so a paint during the launch counts too.
    qApp->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    const int status = Startup::launch(programPath);
    if (status == 0 && backUpAtStart)
        Form_qrn->backupCommands->backUpAtStart();
    // The 50 ms cap on each round lets the flag and the time limit be looked at again.
    while (status == 0 && !watch.painted && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    if (status != 0 || !watch.painted)
        throw DataError(QStringLiteral("the main window did not show"));
    return ms;
}

void WindowTiming::closeMainWindow()
{
    delete Form_qrn;
    QApplication::processEvents();
}

double WindowTiming::followReplacedFile(const QString& replacement)
{
    GridPaintWatch watch;
    bool followed = false;
    const QMetaObject::Connection connection =
        QObject::connect(Form_qrn->follower, &FileFollower::followed, [&] {
            followed = true;
            // A paint before this signal may show the old rows, so only a later one counts.
            watch.painted = false;
        });
    qApp->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    const bool renamed = std::rename(QFile::encodeName(replacement).constData(),
                                     QFile::encodeName(Form_qrn->dataFilePath()).constData()) == 0;
    while (renamed && !(followed && watch.painted) && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    // The lambda refers to locals of this function, so the connection must not outlive it.
    QObject::disconnect(connection);
    if (!followed || !watch.painted)
        throw DataError(QStringLiteral("the main window did not follow the replaced file"));
    return ms;
}
