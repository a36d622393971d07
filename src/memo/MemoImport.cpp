/*
 * Turns CSV bytes or text files into a list of memos and a list of problems, and later adds the
 * memos to the data file. The two from functions share isoDate, so by the time write sees a date
 * it is ISO text or empty. A fault in one record or section becomes a problem and reading goes on,
 * while a file that cannot serve at all throws. A caller can look at summary, problemList and
 * needsFallback before write, which refuses to start while there is a problem. Groups are looked
 * up or made during the write, inside its transaction.
 */
#include "MemoImport.h"

#include "CsvReader.h"
#include "DataError.h"
#include "Database.h"
#include "MemoTextLayout.h"
#include "RowKeeper.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"
#include "Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <set>

namespace {

// write asks progress before memos 0, 256, 512 and so on, and once more after the last.
constexpr qsizetype progressStep = 256;
// Group numbers run from 0 to this one, which makes 256 of them.
constexpr qint64 lastGroupNumber = 255;

// A date as ISO text; empty stays empty (a memo without a date); nullopt when unreadable.
std::optional<QString> isoDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // The \2 wants the same separator twice: 2024/1/5 passes and becomes 2024-01-05, while
    // 2024-1/5 is refused. Year, month and day are captures 1, 3 and 4, because the separator
    // takes 2.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern looks at digits alone, so the calendar is checked here: 2023-02-29 matches the
    // form but is no date.
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date.toString(Qt::ISODate);
}

// Text of a plain-text file: UTF-8, else GB18030 (what older Chinese editors save).
QString decodeText(const QByteArray& bytes, const QString& path)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() hands back a lazy result, and turning it into a QString does the work. hasError()
    // therefore has to be asked after this line.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Qt does not have this encoding built in everywhere, so the decoder itself may be
        // invalid. That ends in the same error as bytes it cannot read.
        QStringDecoder gb("GB18030");
        text = gb.isValid() ? QString(gb.decode(bytes)) : QString();
        if (!gb.isValid() || gb.hasError())
            throw DataError(QStringLiteral("文件 %1 不是 UTF-8 或 GB18030 编码的文本。").arg(path));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs go first. Were the lone \r replaced before them, each \r\n would turn into two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

MemoImport MemoImport::fromCsv(const QByteArray& bytes)
{
    const std::vector<CsvReader::Record> records = CsvReader::parse(bytes);
    if (records.empty())
        throw DataError(QStringLiteral("文件是空的：没有列名，也没有备忘。"));
    const CsvReader::Record& header = records.front();
    if (!header.fault.isEmpty())
        throw DataError(QStringLiteral("第 %1 行（列名）：%2").arg(header.line).arg(header.fault));
    // The order is a contract: positions 0 to 3 index column below and are the numbers passed to
    // field().
    const QStringList wanted = {Schema::memoDate, Schema::memoTitle, Schema::memoContent, Schema::memoGroup};
    // Where each wanted column stands in the file, -1 when absent. The header 标题,备注,日期 gives {2,
    // 0, -1, -1}, and 备注 is passed over.
    int column[4] = {-1, -1, -1, -1};
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const qsizetype which = wanted.indexOf(header.fields[i].trimmed());
        if (which < 0)
            continue;
        if (column[which] >= 0)
            throw DataError(
                QStringLiteral("第 %1 行（列名）：“%2”列出现了两次。").arg(header.line).arg(wanted[which]));
        column[which] = int(i);
    }
    // 0 and 1 are the date and the title in wanted.
    for (int required : {0, 1})
        if (column[required] < 0)
            throw DataError(
                QStringLiteral("第 %1 行（列名）：缺少“%2”列。需要的列：日期、标题；可选：内容、分组。")
                    .arg(header.line)
                    .arg(wanted[required]));

    MemoImport out;
    const qsizetype width = header.fields.size();
    for (auto record = records.begin() + 1; record != records.end(); ++record) {
        auto fault = [&](const QString& message) {
            out.m_problems.push_back({record->line, message});
        };
        if (!record->fault.isEmpty()) {
            fault(record->fault);
            continue;
        }
        // This also keeps field() in range: its column positions come from the header, so a record
        // has to be as wide as the header before any field is read.
        if (record->fields.size() != width) {
            fault(QStringLiteral("应有 %1 列，实有 %2 列").arg(width).arg(record->fields.size()));
            continue;
        }
        // An optional column the file lacks reads as empty text, so a file without 分组 gives memos
        // that need the fallback group.
        const auto field = [&](int which) {
            return column[which] < 0 ? QString() : record->fields[column[which]];
        };
        const std::optional<QString> date = isoDate(field(0));
        // An empty date passes here, since isoDate returns an empty string for it and not nullopt.
        if (!date) {
            fault(QStringLiteral("日期无法识别：%1").arg(field(0)));
            continue;
        }
        out.m_memos.push_back({*date, field(1), field(2), field(3).trimmed()});
    }
    return out;
}

MemoImport MemoImport::fromTextFiles(const QStringList& paths, const QDate& day)
{
    MemoImport out;
    // An unreadable file throws and drops what earlier paths gave; a section with a bad date only
    // adds a problem.
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DataError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
        const QString text = decodeText(file.readAll(), path);
        // A file export wrote (or one in its layout) gives back its memos.
        if (const auto sections = MemoTextLayout::read(text)) {
            for (const MemoTextLayout::Section& section : *sections) {
                const std::optional<QString> date = isoDate(section.memo.date);
                if (!date) {
                    out.m_problems.push_back(
                        {section.dateLine, QStringLiteral("%1：日期无法识别：%2")
                                               .arg(QFileInfo(path).fileName(), section.memo.date)});
                    continue;
                }
                out.m_memos.push_back(
                    {*date, section.memo.title, section.memo.content, section.memo.group.trimmed()});
            }
            continue;
        }
        // "买菜\n牛奶\n鸡蛋" gives the title 买菜 and the content "牛奶\n鸡蛋". Without any line end the whole
        // text is the title and the content is empty.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        QString title = (lineEnd < 0 ? text : text.left(lineEnd)).trimmed();
        // A blank first line leaves the file's name without its last suffix as the title: 周报.旧.txt
        // gives 周报.旧. The content still starts after that blank line.
        if (title.isEmpty())
            title = QFileInfo(path).completeBaseName();
        out.m_memos.push_back(
            {day.toString(Qt::ISODate), title, lineEnd < 0 ? QString() : text.mid(lineEnd + 1), QString()});
    }
    return out;
}

QString MemoImport::summary() const
{
    return QStringLiteral("将导入 %1 条备忘，%2 行有误").arg(m_memos.size()).arg(m_problems.size());
}

QString MemoImport::problemList(int limit) const
{
    // With limit 10 and 12 problems this gives ten lines and a last one counting the other 2. With
    // exactly 10 the loop ends first and no such line is added.
    QStringList lines;
    for (const Problem& problem : m_problems) {
        if (lines.size() == limit) {
            lines.append(QStringLiteral("……另有 %1 行有误").arg(m_problems.size() - size_t(limit)));
            break;
        }
        lines.append(QStringLiteral("第 %1 行：%2").arg(problem.line).arg(problem.message));
    }
    return lines.join(QLatin1Char('\n'));
}

// A memo that names the all-groups entry counts as naming none. write applies the same test to
// each memo, and the two must stay alike, or write could need a fallback it never asked for.
bool MemoImport::needsFallback() const
{
    return std::any_of(m_memos.begin(), m_memos.end(), [](const MemoRecord& memo) {
        return memo.group.isEmpty() || memo.group == Schema::allGroups;
    });
}

bool MemoImport::write(Database& db, const Fallback& fallback, const Progress& progress,
                       RowKeeper* keeper) const
{
    // One bad record holds back the good ones too. This and the next check come before the
    // database is touched.
    if (!m_problems.empty())
        throw DataError(QStringLiteral("%1，没有导入任何备忘。\n%2").arg(summary(), problemList()));
    if (needsFallback() && !fallback.group && fallback.newGroup.trimmed().isEmpty())
        throw DataError(QStringLiteral("有备忘没有写分组，又没有指定把它们放入哪个分组。"));
    db.checkSameFile();
    Transaction transaction(db);

    // The groups by name (the first row of a name, in stored order) and the numbers in use.
    QHash<QString, qint64> groups;
    std::set<qint64> used;
    {
        // The block closes this statement before anything is inserted into the table it reads.
        Statement read(db, QStringLiteral("SELECT %1, %2 FROM %3")
                               .arg(SqlName::quoted(Schema::groupNumber), SqlName::quoted(Schema::groupName),
                                    SqlName::quoted(Schema::groupTable)));
        // Every row's number counts as used, also that of the all-groups row and of a repeated
        // name, though neither adds an entry to groups.
        while (read.step()) {
            used.insert(read.columnInt(0));
            const QString name = read.columnText(1);
            if (name != Schema::allGroups && !groups.contains(name))
                groups.insert(name, read.columnInt(0));
        }
    }
    // The explicit OR ABORT overrides a conflict rule in the table's own definition, so a clash is
    // an error and never a silently replaced or skipped row.
    Statement addGroup(db, QStringLiteral("INSERT OR ABORT INTO %1 (%2, %3) VALUES (?, ?)")
                               .arg(SqlName::quoted(Schema::groupTable), SqlName::quoted(Schema::groupNumber),
                                    SqlName::quoted(Schema::groupName)));
    // Gives the number of the group with this name, making the group at first need. A new one goes
    // into both groups and used, so the next memo naming it finds it.
    const auto groupNamed = [&](const QString& name) {
        if (const auto found = groups.constFind(name); found != groups.constEnd())
            return *found;
        // Fills gaps first: with 0, 1 and 3 in use, the next new groups get 2 and then 4.
        qint64 number = 0;
        while (used.count(number))
            ++number;
        if (number > lastGroupNumber)
            throw DataError(QStringLiteral("分组已有 256 个，无法再新建分组“%1”。").arg(name));
        addGroup.bindInt(1, number);
        addGroup.bindText(2, name);
        addGroup.run();
        addGroup.reset();
        used.insert(number);
        groups.insert(name, number);
        return number;
    };
    // Stays empty when the caller gave only a name. The first memo without a group then looks up
    // or makes that group, so none is made unless needed.
    std::optional<qint64> fallbackGroup = fallback.group;

    Statement add(db, QStringLiteral("INSERT OR ABORT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, 0)")
                          .arg(SqlName::quoted(Schema::memoTable), SqlName::quoted(Schema::memoDate),
                               SqlName::quoted(Schema::memoTitle), SqlName::quoted(Schema::memoContent),
                               SqlName::quoted(Schema::memoGroup), SqlName::quoted(Schema::memoMark)));
    const qsizetype total = qsizetype(m_memos.size());
    for (qsizetype i = 0; i < total; ++i) {
        // Returning here leaves the transaction uncommitted, which undoes the memos and groups
        // added so far.
        if (progress && i % progressStep == 0 && !progress(i, total))
            return false;
        const MemoRecord& memo = m_memos[size_t(i)];
        qint64 group;
        if (memo.group.isEmpty() || memo.group == Schema::allGroups) {
            if (!fallbackGroup)
                fallbackGroup = groupNamed(fallback.newGroup.trimmed());
            group = *fallbackGroup;
        } else {
            group = groupNamed(memo.group);
        }
        // A memo without a date is stored as NULL, not as empty text.
        if (memo.date.isEmpty())
            add.bindNull(1);
        else
            add.bindText(1, memo.date);
        add.bindText(2, memo.title);
        add.bindText(3, memo.content);
        add.bindInt(4, group);
        add.run();
        add.reset();
        // Told straight after the insert, because another insert on this connection would change
        // the last row id.
        if (keeper)
            keeper->inserted(db, db.lastInsertRowId());
    }
    // The last chance to stop: all rows are in, but nothing is committed yet. With no memos this
    // is the only call, with 0 of 0.
    if (progress && !progress(total, total))
        return false;
    transaction.commit();
    return true;
}
