#pragma once

#include <QString>

enum class FieldType { Integer, Text, Boolean, Date };

// A field a table view reads: its name in the table and how the program treats its value.
struct FieldDef {
    QString name;
    FieldType type;
};
