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

private:
    bool inserting = false;
    qint64 rowid = 0;
    std::vector<FieldValue> stored;
    std::vector<FieldValue> values;
};
