#pragma once

#include <QString>

enum class FieldType { Integer, Text, Boolean, Date };

// A field a table view reads: its name in the table and how the program treats its value.
// An ordered text field is one the user sorts by: the view ranks every row by it when it opens,
// so that no sort by it waits for collation. A deferred field is read after the view has opened,
// in the background: the long texts no first screen needs.
struct FieldDef {
    QString name;
    FieldType type;
    bool ordered = false;
    bool deferred = false;
};
