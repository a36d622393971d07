#pragma once

#include <QString>

// Names of tables, fields and indexes as they go into SQL text.
class SqlName {
public:
    // The name as a double-quoted identifier with each quote inside doubled, so that any name,
    // one holding quotes included, stands for itself and cannot end the identifier early.
    static QString quoted(const QString& name);
};
