// Sort-spec parsing: any text (a damaged settings row may hold any) parses to keys that name
// known fields; ASCII text parses as a plain reading of the rule says; and the memo view sorted
// by it still shows every row exactly once.

#include "Database.h"
#include "FuzzSupport.h"
#include "MemoViewFixture.h"
#include "SortOrder.h"
#include "Statement.h"
#include "TableView.h"

#include <QStringList>
#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>

namespace {

QStringList fieldNames()
{
    QStringList names;
    for (const FieldDef& f : DataFile::memoFields())
        names << f.name;
    return names;
}

bool asciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The rule read plainly: keys separated by "," or ";", each a field name and an optional ASC or
// DESC (any case), blanks around; anything else is dropped.
std::vector<SortOrder::Key> reference(const QByteArray& spec, const QStringList& names)
{
    std::vector<SortOrder::Key> keys;
    QList<QByteArray> parts;
    QByteArray part;
    for (const char c : spec + ',') {
        if (c == ',' || c == ';') {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    for (const QByteArray& p : parts) {
        QList<QByteArray> words;
        QByteArray word;
        for (const char c : p + ' ') {
            if (asciiSpace(c)) {
                if (!word.isEmpty())
                    words << word;
                word.clear();
            } else {
                word += c;
            }
        }
        if (words.isEmpty() || words.size() > 2)
            continue;
        bool descending = false;
        if (words.size() == 2) {
            const QByteArray direction = words[1].toUpper();
            if (direction == "DESC")
                descending = true;
            else if (direction != "ASC")
                continue;
        }
        const int field = int(names.indexOf(QString::fromLatin1(words[0])));
        if (field >= 0)
            keys.push_back({field, descending});
    }
    return keys;
}

// The memo view over rows of every odd kind a damaged file may hold.
struct SortFixture : MemoViewFixture {
    SortFixture()
    {
        Database& db = connection.database();
        db.exec(
            "INSERT INTO \"Quorrin\" VALUES ('2024-05-01', 'b', 'x', 1, 0), ('2024-05-01', 'B', '', 2, 1), "
            "(NULL, '标题', 'y', NULL, 'true'), ('2023-12-31', NULL, 'z', -5, 0), ('2024-05-0', 'a', 3, 'q', "
            "2), "
            "(X'FF00', 'a', 'w', 9223372036854775807, 0), (1.5, '', 'v', 1e300, 0)");
        view->open();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList names = fieldNames();
    static SortFixture fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString spec = QString::fromUtf8(bytes);
    const SortOrder parsed = SortOrder::parse(spec, names);
    for (const SortOrder::Key& key : parsed.keys())
        if (key.field < 0 || key.field >= names.size())
            finding("a key names no field");
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0 && c < 0x7f; })) {
        const std::vector<SortOrder::Key> expected = reference(bytes, names);
        if (expected.size() != parsed.keys().size() ||
            !std::equal(expected.begin(), expected.end(), parsed.keys().begin(),
                        [](const SortOrder::Key& a, const SortOrder::Key& b) {
                            return a.field == b.field && a.descending == b.descending;
                        }))
            finding("the parser and the plain reading disagree");
    }

    // Sorted by it, the view shows each row once, whatever the values are.
    TableView& view = *fixture.view;
    view.setSort(spec);
    QList<QByteArray> contents;
    for (int row = 0; row < view.recordCount(); ++row)
        contents << view.valueAt(row, 2).toString().toUtf8();
    std::sort(contents.begin(), contents.end());
    static const QList<QByteArray> all = {"", "3", "v", "w", "x", "y", "z"};
    if (contents != all)
        finding("sorting lost or doubled a row");
    return 0;
}
