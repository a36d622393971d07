#pragma once

#include "FieldValue.h"

#include <optional>
#include <vector>

class TableView;

// A view's pending change taken out of it, to be put back after the view was reopened on a file
// that may hold other rows: the user's typing survives a reopen.
class PendingRow {
public:
    // The view's pending change (bound controls' unsaved text included), or nothing when the view
    // has none.
    static std::optional<PendingRow> take(TableView& view);

    // Makes the change pending again in the reopened view: on the same row when the view shows a
    // row with the same rowid that still holds what the change started from, otherwise as a new
    // row holding every value. Returns false in the second case. Writes nothing.
    bool restore(TableView& view) const;
    // Makes the change pending again on the shown row with rowid target, found by whoever knows
    // which row of the reopened file is this one: only the fields the change set are set there, the
    // others keep what the file holds now. Without such a row, as restore()'s new row. Returns false
    // in that case. Writes nothing.
    bool restoreAt(TableView& view, qint64 target) const;

    // Whether the change is a new row, and otherwise the rowid of the row it was made on.
    bool isNew() const { return inserting; }
    qint64 rowId() const { return rowid; }

private:
    void insertInto(TableView& view) const;
    void setChanged(TableView& view) const;

    bool inserting = false;
    qint64 rowid = 0;
    std::vector<FieldValue> stored;
    std::vector<FieldValue> values;
};
