#pragma once

#include <QString>

enum class FieldType { Integer, Text, Boolean, Date };

// A field a table view reads: its name in the table and how the program treats its value.
// An ordered text field is one the user sorts by: the view ranks every row by it when it opens,
// so that no sort by it waits for collation.
struct FieldDef {
    QString name;
    FieldType type;
    bool ordered = false;
};
