/*
 * Turns memos into CSV, Markdown or plain text in two separate steps. Reading replaces each memo's
 * group number by the group's name, so the writing side needs no database. Writing sends the
 * records to a device one by one, and saving runs that same writing into a file that takes its
 * target's place only on commit. A refusal from the progress callback comes back as false, while a
 * file that cannot be opened or committed raises DataError.
 */
#include "MemoExport.h"

#include "CsvWriter.h"
#include "DataError.h"
#include "Database.h"
#include "MemoTextLayout.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

// How often the progress is told, in memos.
constexpr qsizetype progressStep = 256;

QString oneLine(QString text)
{
    // The pair goes first: replaced singly, its two characters would leave two spaces where one
    // line break stood.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString markdownSection(const MemoRecord& memo)
{
    const QString title = oneLine(memo.title);
    QString out =
        QStringLiteral("## %1\n\n")
            .arg(title.trimmed().isEmpty() ? QStringLiteral("（无标题）") : MemoExport::markdownText(title));
    out += QStringLiteral("日期：%1\n").arg(memo.date);
    // The leading line break makes a blank line after the date, without which Markdown would run
    // both into one paragraph.
    if (!memo.group.isEmpty())
        out += QStringLiteral("\n分组：%1\n").arg(MemoExport::markdownText(oneLine(memo.group)));
    // Content goes out unescaped, unlike title and group, so Markdown typed in a memo keeps its
    // effect.
    if (!memo.content.isEmpty())
        out += QLatin1Char('\n') + memo.content + QLatin1Char('\n');
    return out + QLatin1Char('\n');
}

} // namespace

std::optional<MemoExport::Format> MemoExport::formatFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("md"))
        return Format::Markdown;
    if (suffix == QLatin1String("txt"))
        return Format::Text;
    return std::nullopt;
}

std::vector<MemoRecord> MemoExport::read(Database& db, std::optional<qint64> group)
{
    QHash<qint64, QString> names;
    Statement groups(db, QStringLiteral("SELECT %1, %2 FROM %3")
                             .arg(SqlName::quoted(Schema::groupNumber), SqlName::quoted(Schema::groupName),
                                  SqlName::quoted(Schema::groupTable)));
    while (groups.step()) {
        // The first row of a number names it, as the groups' stored order lists them.
        const QString name = groups.columnText(1);
        // The row named allGroups is passed over, so it neither names a memo nor blocks a later
        // row of the same number. A memo whose number finds no name here is exported with an empty
        // group.
        if (!groups.isNull(0) && !names.contains(groups.columnInt(0)) && name != Schema::allGroups)
            names.insert(groups.columnInt(0), name);
    }
    QString sql = QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                      .arg(SqlName::quoted(Schema::memoDate), SqlName::quoted(Schema::memoTitle),
                           SqlName::quoted(Schema::memoContent), SqlName::quoted(Schema::memoGroup),
                           SqlName::quoted(Schema::memoTable));
    // A filtered read leaves out memos whose group is NULL, as = never matches NULL.
    if (group)
        sql += QStringLiteral(" WHERE %1 = ?").arg(SqlName::quoted(Schema::memoGroup));
    sql += QStringLiteral(" ORDER BY rowid");
    Statement memos(db, sql);
    if (group)
        memos.bindInt(1, *group);
    std::vector<MemoRecord> out;
    while (memos.step())
        out.push_back({memos.columnText(0), memos.columnText(1), memos.columnText(2),
                       memos.isNull(3) ? QString() : names.value(memos.columnInt(3))});
    return out;
}

bool MemoExport::write(QIODevice& out, Format format, const std::vector<MemoRecord>& memos,
                       const Progress& progress)
{
    const qsizetype total = qsizetype(memos.size());
    std::optional<CsvWriter> csv;
    if (format == Format::Csv) {
        csv.emplace(out);
        csv->writeRecord({Schema::memoDate, Schema::memoTitle, Schema::memoContent, Schema::memoGroup});
    } else if (format == Format::Markdown) {
        out.write(QStringLiteral("# Quorrin 备忘\n\n").toUtf8());
    }
    for (qsizetype i = 0; i < total; ++i) {
        // With 600 memos the callback hears 0, 256 and 512 here and 600 after the loop. Stopping
        // leaves what was already written on the device, so discarding it is up to the caller.
        if (progress && i % progressStep == 0 && !progress(i, total))
            return false;
        const MemoRecord& memo = memos[size_t(i)];
        if (csv)
            csv->writeRecord({memo.date, memo.title, memo.content, memo.group});
        else
            out.write((format == Format::Markdown ? markdownSection(memo) : MemoTextLayout::section(memo))
                          .toUtf8());
    }
    // Told even for an empty list, as 0 of 0. A refusal at this point still counts as a stop, so
    // save drops a file that was fully written.
    return !progress || progress(total, total);
}

bool MemoExport::save(const QString& path, Format format, const std::vector<MemoRecord>& memos,
                      const Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    // The memos leave the encrypted file here: only the owner may read the copy.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!write(file, format, memos, progress)) {
        file.cancelWriting();
        return false;
    }
    // QSaveFile remembers a failed write and refuses the commit, so errors that write does not
    // report surface here.
    if (!file.commit())
        throw DataError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return true;
}

QString MemoExport::markdownText(const QString& title)
{
    QString out;
    out.reserve(title.size());
    for (const QChar c : title) {
        // Both tests are needed: Unicode counts "<", "`" and "|" as symbols, not punctuation.
        // Beyond ASCII a backslash is no escape in Markdown and would show.
        if (c.unicode() < 128 && (c.isPunct() || c.isSymbol()))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
