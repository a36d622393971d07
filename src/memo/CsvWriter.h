#pragma once

#include <QStringList>

class QIODevice;

// Writes comma-separated values as spreadsheet programs read them: UTF-8 with a byte order mark
// (so the Chinese is not taken for the local code page), CRLF after each record, and a field in
// double quotes, its quotes doubled, whenever it holds a comma, a quote or a line break.
//
// A field a spreadsheet program would take for a formula (one starting with "=", "+", "-", "@", a
// tab or a carriage return) is written with a "'" before it, so opening an export never runs
// what a memo holds; a field that itself starts with "'" gets one too, so that CsvReader, which
// takes exactly one such quote off again, gives back every field as it was.
class CsvWriter {
public:
    // Writes the byte order mark at once.
    explicit CsvWriter(QIODevice& out);

    void writeRecord(const QStringList& fields);

    // The field as the file holds it: guarded against formulas, then quoted where needed.
    static QString quoted(const QString& field);
    // The field with the "'" that keeps it from being read as a formula, where it needs one.
    static QString guarded(const QString& field);
    // True when a field starting with c gets the "'" (c is "=", "+", "-", "@", tab, CR or "'").
    static bool needsGuard(QChar c);

private:
    QIODevice& m_out;
};
