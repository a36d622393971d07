#pragma once

#include <QString>

enum class FieldType { Integer, Text, Boolean, Date };

// A field a table view reads: its name in the table and how the program treats its value.
// An ordered field is one the user sorts by: the view keeps every row's place in its order, so
// that a sort by it only picks the rows out. A text field is ranked when the view opens, so that
// no sort by it waits for collation; a date field's order is made by the first sort by it. A deferred field
// is read after the view has opened, in the background: the long texts no first screen needs.
struct FieldDef {
    QString name;
    FieldType type;
    bool ordered = false;
    bool deferred = false;
};
