/*
 * Turns lists of fields into CSV bytes on a caller's device, which has to outlive the writer
 * because it is held by reference.
 */
#include "CsvWriter.h"

#include <QIODevice>

CsvWriter::CsvWriter(QIODevice& out)
    : m_out(out)
{
    m_out.write("\xEF\xBB\xBF");
}

void CsvWriter::writeRecord(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += quoted(fields[i]);
    }
    line += QLatin1String("\r\n");
    m_out.write(line.toUtf8());
}

QString CsvWriter::quoted(const QString& field)
{
    static const QString special = QStringLiteral(",\"\r\n");
    const bool needsQuotes =
        std::any_of(field.begin(), field.end(), [](QChar c) { return special.contains(c); });
    if (!needsQuotes)
        return field;
    QString out = field;
    // Doubled before the outer pair goes on, or that pair would double too: 5" pipe becomes "5""
    // pipe".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
