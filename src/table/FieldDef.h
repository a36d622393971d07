#pragma once

#include <QString>

enum class FieldType { Integer, Text, Boolean, Date };

// A field a table view reads: its name in the table and how the program treats its value.
// An ordered field is a text the user sorts by: the view ranks it when it opens and keeps every
// row's place in its order, so that no sort by it waits for collation and a sort by it only picks
// the rows out. Other types need no order kept: their numbers sort in linear time. A deferred
// field is read after the view has opened, in the background: the long texts no first screen needs.
struct FieldDef {
    QString name;
    FieldType type;
    bool ordered = false;
    bool deferred = false;
};
