/*
 * Turns the bytes of a CSV file into records. The bytes are first decoded as a whole, so bad UTF-8
 * rejects the file before any record exists. A single forward pass then splits the text; its
 * position and line counter are shared by the helpers, which move both on together. Faults in
 * quoting stay with their record instead of being thrown, and each completed field has its formula
 * guard removed before it is stored.
 */
#include "CsvReader.h"

#include "CsvWriter.h"
#include "DataError.h"

#include <QStringDecoder>

namespace {

// Walks the text once, record by record, counting the lines it passes.
class Parser {
public:
    // Only a reference is kept, so the text must outlive the parser.
    explicit Parser(const QString& text)
        : m_text(text)
    {
    }

    std::vector<CsvReader::Record> records()
    {
        std::vector<CsvReader::Record> out;
        // Every call of next() consumes at least one character when text remains, which is what
        // ends this loop.
        while (m_pos < m_text.size()) {
            CsvReader::Record record = next();
            const bool blank =
                record.fault.isEmpty() && record.fields.size() == 1 && record.fields[0].isEmpty();
            if (!blank)
                out.push_back(std::move(record));
        }
        return out;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return m_text[m_pos]; }

    // Consumes a line break at the current position, if there is one.
    bool takeLineBreak()
    {
        if (atEnd())
            return false;
        if (peek() == QLatin1Char('\r')) {
            // CRLF is taken as one break, so it raises the line number once.
            ++m_pos;
            if (!atEnd() && peek() == QLatin1Char('\n'))
                ++m_pos;
        } else if (peek() == QLatin1Char('\n')) {
            ++m_pos;
        } else {
            return false;
        }
        ++m_line;
        return true;
    }

    // Skips the rest of a faulty record up to the end of its line.
    void skipLine()
    {
        while (!atEnd() && !takeLineBreak())
            ++m_pos;
    }

    CsvReader::Record next()
    {
        CsvReader::Record record;
        record.line = m_line;
        for (;;) {
            QString field;
            if (!atEnd() && peek() == QLatin1Char('"')) {
                ++m_pos;
                bool closed = false;
                while (!atEnd()) {
                    const QChar c = peek();
                    if (c == QLatin1Char('"')) {
                        // Inside quotes a doubled quote stands for one: "a""b" gives a"b. A single
                        // quote ends the field.
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('"')) {
                            field += c;
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        closed = true;
                        break;
                    }
                    // A CR directly before an LF is not counted here, because the LF is counted on
                    // the next turn. Both characters still go into the field.
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') &&
                         (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != QLatin1Char('\n'))))
                        ++m_line;
                    field += c;
                    ++m_pos;
                }
                if (!closed) {
                    // The search for the closing quote has run to the end of the text by now, so
                    // nothing is left to skip and this is the last record.
                    record.fault = QStringLiteral("引号没有结束");
                    return record;
                }
                if (!atEnd() && peek() != QLatin1Char(',') && peek() != QLatin1Char('\r') &&
                    peek() != QLatin1Char('\n')) {
                    record.fault = QStringLiteral("引号后面应是逗号或换行");
                    skipLine();
                    return record;
                }
            } else {
                while (!atEnd() && peek() != QLatin1Char(',') && peek() != QLatin1Char('\r') &&
                       peek() != QLatin1Char('\n')) {
                    if (peek() == QLatin1Char('"')) {
                        record.fault = QStringLiteral("不带引号的字段中有引号");
                        skipLine();
                        return record;
                    }
                    field += peek();
                    ++m_pos;
                }
            }
            record.fields.append(CsvReader::unguarded(field));
            if (!atEnd() && peek() == QLatin1Char(',')) {
                // Going round again even at the end of the text gives a trailing comma its empty
                // last field: "a," has two fields.
                ++m_pos;
                continue;
            }
            takeLineBreak();
            return record;
        }
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

QString CsvReader::unguarded(const QString& field)
{
    // The second character decides: "'=1" becomes "=1" and "''x" becomes "'x", while "'x" and a
    // lone "'" stay as they are.
    if (field.size() < 2 || field.front() != QLatin1Char('\'') || !CsvWriter::needsGuard(field[1]))
        return field;
    return field.mid(1);
}

std::vector<CsvReader::Record> CsvReader::parse(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result, and converting it to QString does the work. hasError()
    // therefore has to come after this line. With Stateless, a sequence cut off at the end counts
    // as an error too.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DataError(QStringLiteral("文件不是 UTF-8 编码的文本。"));
    // A mark left in place would become part of the first field, and a quoted first field would
    // then look like an unquoted one with a quote inside.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return Parser(text).records();
}
