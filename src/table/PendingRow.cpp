/*
 * Copies a view's unposted row out and later makes it pending again through the view's own moveTo,
 * edit, insert and setValue. For an edited row the copy also keeps the values it started from,
 * which decide both the row that matches and the fields to set again.
 */
#include "PendingRow.h"

#include "TableView.h"

std::optional<PendingRow> PendingRow::take(TableView& view)
{
    if (!view.isOpen() || !view.isEditing())
        return std::nullopt;
    // Raised before isModified() is asked, because text still held in a bound control counts only
    // once setValue has run.
    emit view.updateRecord();
    if (!view.isModified())
        return std::nullopt;
    PendingRow pending;
    pending.inserting = view.state() == TableView::State::Insert;
    const int fields = int(view.fields().size());
    for (int f = 0; f < fields; ++f)
        pending.values.push_back(view.value(f));
    if (!pending.inserting) {
        pending.rowid = view.rowIdAt(view.currentRow());
        for (int f = 0; f < fields; ++f)
            pending.stored.push_back(view.storedValueAt(view.currentRow(), f));
    }
    return pending;
}

bool PendingRow::restore(TableView& view) const
{
    const int fields = int(values.size());
    const auto sameRow = [&](int row) {
        // The rowid is compared first, since storedValueAt may have to read a deferred field from
        // the file.
        if (view.rowIdAt(row) != rowid)
            return false;
        for (int f = 0; f < fields; ++f)
            if (!(view.storedValueAt(row, f) == stored[size_t(f)]))
                return false;
        return true;
    };
    if (!inserting)
        for (int row = 0; row < view.recordCount(); ++row)
            if (sameRow(row)) {
                view.moveTo(row + 1);
                setChanged(view);
                return true;
            }
    insertInto(view);
    return false;
}

bool PendingRow::restoreAt(TableView& view, qint64 target) const
{
    if (!inserting && target != 0)
        for (int row = 0; row < view.recordCount(); ++row)
            if (view.rowIdAt(row) == target) {
                view.moveTo(row + 1);
                setChanged(view);
                return true;
            }
    insertInto(view);
    return false;
}

void PendingRow::setChanged(TableView& view) const
{
    view.edit();
    // setValue marks a field changed even when the value is equal, so equal ones are skipped and
    // stay out of the update.
    for (size_t f = 0; f < values.size(); ++f)
        if (!(values[f] == stored[f]))
            view.setValue(int(f), values[f]);
}

void PendingRow::insertInto(TableView& view) const
{
    view.insert();
    for (size_t f = 0; f < values.size(); ++f)
        view.setValue(int(f), values[f]);
}
