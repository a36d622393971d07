/*
 * Stores window frames by computer in a table of the data file and merges in those of another
 * copy. The readers ask complete() first and return nothing for a table that lacks a field,
 * without altering the file. The writers call ensureTable() to add what is missing, then store().
 * write() opens its own transaction, whereas mergeIn() runs inside its caller's.
 */
#include "WindowPlaces.h"

#include "Database.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"

#include <QSet>

namespace {

// The fields after the computer's id, in the order they are read and written.
const QStringList& valueFields()
{
    // complete() requires these fields and ensureTable() creates them, but the SQL texts in this
    // file spell the names out, so a new field must be added there too.
    static const QStringList names{Schema::settingsLeft, Schema::settingsTop, Schema::settingsWidth,
                                   Schema::settingsHeight, Schema::placeSavedAt};
    return names;
}

const QString kSelect =
    QStringLiteral("SELECT \"电脑\", \"Left\", \"Top\", \"W\", \"H\", \"改于\" FROM \"窗口位置\"");
// The newest row of a computer first, where a file from elsewhere holds several.
const QString kNewestFirst = QStringLiteral(" ORDER BY \"改于\" IS NULL, \"改于\" DESC, rowid DESC");

// The numbers are positions in kSelect's column list, so the two must change together.
WindowPlaces::Place placeOf(const Statement& row)
{
    WindowPlaces::Place place;
    place.computer = row.columnText(0);
    place.left = row.columnValue(1).toInt();
    place.top = row.columnValue(2).toInt();
    place.width = row.columnValue(3).toInt();
    place.height = row.columnValue(4).toInt();
    place.savedAt = row.columnText(5);
    return place;
}

} // namespace

// kSelect names all of these columns, so both readers test for them before preparing it. Case is
// ignored, as the engine ignores it for ASCII names.
bool WindowPlaces::complete(Database& db)
{
    const QStringList columns = TableInfo::columns(db, Schema::placeTable);
    if (!columns.contains(Schema::placeComputer, Qt::CaseInsensitive))
        return false;
    for (const QString& field : valueFields())
        if (!columns.contains(field, Qt::CaseInsensitive))
            return false;
    return true;
}

std::optional<WindowPlaces::Place> WindowPlaces::read(Database& db, const QString& computer)
{
    if (!complete(db))
        return std::nullopt;
    // Dated rows sort before undated ones (IS NULL gives 0 before 1) and the higher rowid wins
    // between equal times, so the one row kept is the newest.
    Statement select(db, kSelect + QStringLiteral(" WHERE \"电脑\" = ?1") + kNewestFirst +
                             QStringLiteral(" LIMIT 1"));
    select.bindText(1, computer);
    if (!select.step())
        return std::nullopt;
    return placeOf(select);
}

QList<WindowPlaces::Place> WindowPlaces::readAll(Database& db)
{
    QList<Place> places;
    if (!complete(db))
        return places;
    Statement select(db, kSelect + QStringLiteral(" WHERE \"电脑\" IS NOT NULL") + kNewestFirst);
    QSet<QString> seen;
    while (select.step()) {
        Place place = placeOf(select);
        // Rows arrive newest first over all computers, so the first row met for an id is its
        // newest: A 12:00, B 11:00, A 10:00 yields A 12:00 and B 11:00.
        if (!place.computer.isEmpty() && !seen.contains(place.computer)) {
            seen.insert(place.computer);
            places.append(place);
        }
    }
    return places;
}

void WindowPlaces::ensureTable(Database& db)
{
    // This leaves an existing table as it is, even one with fewer columns; the loop below adds
    // those. In older rows an added column reads as NULL, so a row without a time sorts last.
    db.exec("CREATE TABLE IF NOT EXISTS \"窗口位置\" (\"电脑\" TEXT, \"Left\" INTEGER, \"Top\" INTEGER, "
            "\"W\" INTEGER, \"H\" INTEGER, \"改于\" TEXT)");
    const QStringList columns = TableInfo::columns(db, Schema::placeTable);
    for (const QString& field : QStringList{Schema::placeComputer} + valueFields())
        if (!columns.contains(field, Qt::CaseInsensitive))
            db.exec((QStringLiteral("ALTER TABLE \"窗口位置\" ADD COLUMN ") + SqlName::quoted(field) +
                     (field == Schema::placeComputer || field == Schema::placeSavedAt
                          ? QStringLiteral(" TEXT")
                          : QStringLiteral(" INTEGER")))
                        .toUtf8()
                        .constData());
}

void WindowPlaces::store(Database& db, const Place& place)
{
    // Both statements number their parameters alike, ?6 being the computer, so one binder serves
    // the two.
    const auto bind = [&place](Statement& statement) {
        statement.bindInt(1, place.left);
        statement.bindInt(2, place.top);
        statement.bindInt(3, place.width);
        statement.bindInt(4, place.height);
        // An unknown time is stored as NULL, not as empty text, so the row sorts among the undated
        // ones.
        if (place.savedAt.isEmpty())
            statement.bindNull(5);
        else
            statement.bindText(5, place.savedAt);
        statement.bindText(6, place.computer);
    };
    // Every row of the computer takes the place, so no older one is read instead.
    Statement update(db, QStringLiteral("UPDATE OR ABORT \"窗口位置\" SET \"Left\" = ?1, \"Top\" = ?2, "
                                        "\"W\" = ?3, \"H\" = ?4, \"改于\" = ?5 WHERE \"电脑\" = ?6"));
    bind(update);
    update.run();
    // The engine counts matched rows even when their values stay the same, so zero means that the
    // computer has no row yet.
    if (db.changes() > 0)
        return;
    Statement insert(db, QStringLiteral("INSERT OR ABORT INTO \"窗口位置\" (\"Left\", \"Top\", \"W\", \"H\", "
                                        "\"改于\", \"电脑\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    bind(insert);
    insert.run();
}

void WindowPlaces::write(Database& db, const Place& place, const QDateTime& at)
{
    // Table changes and row share one commit, so the new columns do not arrive without the place
    // they were made for.
    Transaction transaction(db);
    ensureTable(db);
    Place stamped = place;
    // Replaces any time the caller left in place.
    stamped.savedAt = MemoIdentity::timeText(at);
    store(db, stamped);
    transaction.commit();
}

int WindowPlaces::mergeIn(Database& db, const QList<Place>& places, const QString& thisComputer)
{
    int taken = 0;
    for (const Place& place : places) {
        if (place.computer.isEmpty() || place.computer == thisComputer)
            continue;
        // Both times are UTC text of one form, which orders as the times do.
        const std::optional<Place> here = read(db, place.computer);
        // Only a strictly later time wins: 09:30 replaces 08:00, an equal time keeps this file's
        // row, and an empty time sorts below any other, so an undated place is taken only where
        // read() finds none.
        if (here && !(place.savedAt > here->savedAt))
            continue;
        // Waiting for the first place taken leaves the schema untouched when a merge brings
        // nothing new; later places find the table complete.
        if (!taken)
            ensureTable(db);
        store(db, place);
        ++taken;
    }
    return taken;
}
