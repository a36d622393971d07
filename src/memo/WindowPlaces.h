#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Database;

// The main window's place on each computer that opened the data file, kept in the table
// "窗口位置": one row per computer (its id, ComputerId), the window's outer frame as left, top,
// width and height, and when the row was written. A data file synced between computers opens on
// each at that computer's own place. A computer without a row starts from the settings row's
// place ("初始化"), which every save still writes as well, so files and programs that know only
// that row keep working. The table is made by the first save; a file without it is only read.
class WindowPlaces {
public:
    struct Place {
        QString computer;
        qint64 left = 0;
        qint64 top = 0;
        qint64 width = 0;
        qint64 height = 0;
        QString savedAt; // UTC ISO 8601 with milliseconds; empty when not known
    };

    // computer's place; nothing when it has none, or the table lacks a field of it.
    static std::optional<Place> read(Database& db, const QString& computer);
    // Every computer's place, one row each (the one written last where a file from elsewhere
    // holds several).
    static QList<Place> readAll(Database& db);
    // Writes place as its computer's, stamped with at, in a transaction of its own; the table and
    // its missing fields are made first.
    static void write(Database& db, const Place& place, const QDateTime& at);
    // Takes in, within the caller's write transaction, the places of places (another copy's) that
    // are newer than this file's for the same computer or that this file lacks; thisComputer's
    // own place stays as it is. Returns the places taken.
    static int mergeIn(Database& db, const QList<Place>& places, const QString& thisComputer);

private:
    static bool complete(Database& db);
    static void ensureTable(Database& db);
    static void store(Database& db, const Place& place);
};
