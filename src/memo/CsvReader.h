#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Reads comma-separated values (RFC 4180, as CsvWriter writes them and spreadsheet programs save
// them): UTF-8 with or without a byte order mark; records end with CRLF, LF or CR; a quoted field
// may hold commas, doubled quotes and line breaks. Each record knows the line of the file it
// starts on, so a fault can be shown where the user finds it. A record that breaks the quoting
// carries its fault instead of being guessed at; the records after it are read as usual.
//
// A field starting with "'" followed by "=", "+", "-", "@", a tab, a carriage return or another
// "'" has that first "'" taken off: CsvWriter put it there to keep spreadsheet programs from
// reading the field as a formula. Any other field is read as it stands.
class CsvReader {
public:
    struct Record {
        int line = 0; // 1 for the file's first line
        QStringList fields;
        QString fault; // empty when the record is well formed
    };

    // Throws DataError when the bytes are not UTF-8 text. Blank lines are left out.
    static std::vector<Record> parse(const QByteArray& bytes);
    // A field as it was before CsvWriter guarded it against formulas.
    static QString unguarded(const QString& field);
};
