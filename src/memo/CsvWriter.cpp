/*
 * Writes each record as one line of UTF-8 text, passing every field through the formula guard and
 * then the quoting.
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

bool CsvWriter::needsGuard(QChar c)
{
    static const QString starts = QStringLiteral("=+-@\t\r'");
    return starts.contains(c);
}

QString CsvWriter::guarded(const QString& field)
{
    if (field.isEmpty() || !needsGuard(field.front()))
        return field;
    return QLatin1Char('\'') + field;
}

QString CsvWriter::quoted(const QString& field)
{
    static const QString special = QStringLiteral(",\"\r\n");
    // The guard goes first so that it ends up inside the quotes, where the reader finds it after
    // unquoting: =a,"b" becomes '=a,"b" and is written as "'=a,""b""".
    QString out = guarded(field);
    const bool needsQuotes = std::any_of(out.begin(), out.end(), [](QChar c) { return special.contains(c); });
    if (!needsQuotes)
        return out;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
