#pragma once

#include "FieldValue.h"

#include <QString>
#include <vector>

class Connection;

// Runs one SQL statement on the data file. Values go in as bound parameters (?1, ?2 ...), never
// into the text.
class SqlCommand {
public:
    explicit SqlCommand(Connection& connection);

    // Returns the number of rows the statement changed.
    int exec(const QString& sql, const std::vector<FieldValue>& params = {});

private:
    Connection& m_connection;
};
