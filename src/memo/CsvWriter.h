#pragma once

#include <QStringList>

class QIODevice;

// Writes comma-separated values as spreadsheet programs read them: UTF-8 with a byte order mark
// (so the Chinese is not taken for the local code page), CRLF after each record, and a field in
// double quotes, its quotes doubled, whenever it holds a comma, a quote or a line break.
class CsvWriter {
public:
    // Writes the byte order mark at once.
    explicit CsvWriter(QIODevice& out);

    void writeRecord(const QStringList& fields);

    static QString quoted(const QString& field);

private:
    QIODevice& m_out;
};
