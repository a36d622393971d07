// The filter evaluation: a search text and memos from the input, the memo view filtered in each
// way the windows filter it, checked row by row against a plain search. Titles and contents are
// arbitrary bytes (a damaged file may hold any), the search text arbitrary UTF-8.

#include "Database.h"
#include "Filter.h"
#include "FuzzSupport.h"
#include "MemoViewFixture.h"
#include "Statement.h"
#include "TableView.h"
#include "TextMatch.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

namespace {

// Bytes rather than QString, so text that is not valid UTF-8 reaches the table and is compared
// unchanged.
struct Memo {
    QByteArray title;
    QByteArray content;
    qint64 group;
};

// The expected answer, worked out from the memo alone. needle has to be the UTF-8 form of the text
// the filter was built with, because the filter's own text is not read here; a field other than 标题
// is taken as the content.
bool keeps(const Filter& filter, const Memo& memo, const QByteArray& needle)
{
    switch (filter.kind()) {
    case Filter::Kind::Group:
        return memo.group == filter.group();
    case Filter::Kind::FieldContains:
        return naiveContains(filter.field() == QStringLiteral("标题") ? memo.title : memo.content, needle);
    case Filter::Kind::GroupAndFieldContains:
        return memo.group == filter.group() &&
               naiveContains(filter.field() == QStringLiteral("标题") ? memo.title : memo.content, needle);
    case Filter::Kind::TitleOrContentContains:
        return naiveContains(memo.title, needle) || naiveContains(memo.content, needle);
    default:
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One table and view serve every run, so whatever a run leaves behind has to be cleared before
    // the next comparison.
    static MemoViewFixture fixture;
    FuzzedDataProvider input(data, size);
    const QString needle = QString::fromStdString(input.ConsumeRandomLengthString(64));
    // Taken from needle, not from the input: fromStdString replaces malformed UTF-8, so a lone
    // input byte FF is searched for as EF BF BD.
    const QByteArray needleBytes = needle.toUtf8();
    const qint64 group = input.ConsumeIntegralInRange<qint64>(-2, 3);
    const QString field = input.ConsumeBool() ? QStringLiteral("标题") : QStringLiteral("内容");
    Filter filter;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        filter = Filter::group(group);
        break;
    case 1:
        filter = Filter::fieldContains(field, needle);
        break;
    case 2:
        filter = Filter::groupAndFieldContains(group, field, needle);
        break;
    default:
        filter = Filter::titleOrContentContains(needle);
        break;
    }
    std::vector<Memo> memos;
    while (input.remaining_bytes() > 0 && memos.size() < 16) {
        Memo memo;
        // The same six values as the filter's group, so the two often coincide.
        memo.group = input.ConsumeIntegralInRange<qint64>(-2, 3);
        const std::string title = input.ConsumeRandomLengthString(64);
        const std::string content = input.ConsumeRandomLengthString(512);
        memo.title = QByteArray(title.data(), qsizetype(title.size()));
        memo.content = QByteArray(content.data(), qsizetype(content.size()));
        memos.push_back(memo);
    }

    // The text match alone, on every text.
    const TextMatch match(needle);
    for (const Memo& memo : memos)
        if (match.foundIn(memo.title) != naiveContains(memo.title, needleBytes) ||
            match.foundIn(memo.content) != naiveContains(memo.content, needleBytes))
            finding("TextMatch and the plain search disagree");

    // The view, filtered.
    Database& db = fixture.connection.database();
    TableView& view = *fixture.view;
    // The view still carries the previous run's filter, so it is closed and set back to all before
    // the rows are replaced.
    view.close();
    view.setFilter(Filter::all());
    db.exec("DELETE FROM \"Quorrin\"");
    Statement insert(
        db, QStringLiteral("INSERT INTO \"Quorrin\" (\"标题\", \"内容\", \"分组\") VALUES (?, ?, ?)"));
    for (const Memo& memo : memos) {
        insert.reset();
        insert.bindText(1, memo.title);
        insert.bindText(2, memo.content);
        insert.bindInt(3, memo.group);
        insert.run();
    }
    view.open();
    view.setFilter(filter);
    // Counts the memos kept so far, which is also the view row the next one must appear in; this
    // relies on insertion order. With memos 0 and 2 kept out of three, memo 2 is compared with
    // view row 1.
    int row = 0;
    for (const Memo& memo : memos) {
        if (!keeps(filter, memo, needleBytes))
            continue;
        if (row >= view.recordCount() || view.valueAt(row, 1).utf8() != memo.title ||
            view.valueAt(row, 2).utf8() != memo.content)
            finding("the filtered view and the plain search disagree");
        ++row;
    }
    // Catches surplus rows at the end: with two memos kept and three rows shown, the loop passes
    // but 2 differs from 3.
    if (row != view.recordCount())
        finding("the filtered view shows rows the plain search does not keep");
    return 0;
}
