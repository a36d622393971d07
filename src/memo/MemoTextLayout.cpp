/*
 * Writes memos as plain-text sections and parses such text back in one forward pass. Both
 * directions share the labels and the separator, so changing one of these makes earlier exports
 * unreadable. read() gives up at the first line out of place, so a caller gets all the sections or
 * none.
 */
#include "MemoTextLayout.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString separator = QStringLiteral("----------------------------------------");
const QString titleLabel = QStringLiteral("标题：");
const QString dateLabel = QStringLiteral("日期：");
const QString groupLabel = QStringLiteral("分组：");

// A line that is the separator behind any number of backslashes.
bool looksLikeSeparator(const QString& line)
{
    static const QRegularExpression form(QStringLiteral("^\\\\*-{40}$"));
    return form.match(line).hasMatch();
}

QString oneLine(QString text)
{
    // The pair goes first; with its halves replaced before it, a CRLF would become two spaces
    // instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QString MemoTextLayout::section(const MemoRecord& memo)
{
    QString out =
        titleLabel + oneLine(memo.title) + QLatin1Char('\n') + dateLabel + memo.date + QLatin1Char('\n');
    if (!memo.group.isEmpty())
        out += groupLabel + oneLine(memo.group) + QLatin1Char('\n');
    out += QLatin1Char('\n');
    QStringList lines = memo.content.split(QLatin1Char('\n'));
    // Forty dashes get one backslash, and a line that already has one gets a second, so read()
    // restores both by removing one.
    for (QString& line : lines)
        if (looksLikeSeparator(line))
            line.prepend(QLatin1Char('\\'));
    out += lines.join(QLatin1Char('\n'));
    return out + QStringLiteral("\n\n") + separator + QStringLiteral("\n\n");
}

std::optional<std::vector<MemoTextLayout::Section>> MemoTextLayout::read(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype count = lines.size();
    std::vector<Section> sections;
    qsizetype i = 0;
    const auto skipEmpty = [&] {
        while (i < count && lines[i].isEmpty())
            ++i;
    };
    skipEmpty();
    while (i < count) {
        Section section;
        if (!lines[i].startsWith(titleLabel))
            return std::nullopt;
        section.memo.title = lines[i++].mid(titleLabel.size());
        if (i == count || !lines[i].startsWith(dateLabel))
            return std::nullopt;
        section.dateLine = int(i + 1);
        section.memo.date = lines[i++].mid(dateLabel.size());
        if (i < count && lines[i].startsWith(groupLabel))
            section.memo.group = lines[i++].mid(groupLabel.size());
        if (i == count || !lines[i].isEmpty())
            return std::nullopt;
        ++i;
        // The content's lines, then the layout's own empty line before the separator.
        const qsizetype end = lines.indexOf(separator, i);
        // When end == i, the empty line before the separator is the header's own, and the length
        // below would be -1, which mid() takes as everything to the end.
        if (end < 0 || end == i || !lines[end - 1].isEmpty())
            return std::nullopt;
        // Content "a\n" without a group line has i = 3 and the separator at 6, so two lines, "a"
        // and "", are taken and join back to "a\n".
        QStringList content = lines.mid(i, end - 1 - i);
        for (QString& line : content)
            if (looksLikeSeparator(line))
                line.remove(0, 1);
        section.memo.content = content.join(QLatin1Char('\n'));
        sections.push_back(std::move(section));
        i = end + 1;
        skipEmpty();
    }
    if (sections.empty())
        return std::nullopt;
    return sections;
}
