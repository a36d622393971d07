#pragma once

#include <QString>
#include <QtGlobal>

class TableView;

// The combined search's marks: the "筛选" field of the memos, set as the two statements
//   UPDATE <table> SET 筛选=0 WHERE 筛选
//   UPDATE <table> SET 筛选=1 WHERE 分组=group AND (标题 LIKE %text% OR 内容 LIKE %text%)
// would leave it (text matched literally, and the title also by its pinyin, PinyinMatch), for the
// rows a memo view read: set exactly on the rows Filter::groupAndTitleOrContentContains(group,
// text) keeps, whatever the date view. The memos shown then are those Filter::marked() keeps.
class CombinedSearchMarks {
public:
    // Works the marks out on the rows in memory and writes only those that change, in one
    // transaction, memory following once it has committed. A changed pending row is posted first.
    // The view is then rebuilt under its filter and sort with the first row current, as after
    // reopening. Returns the number of marks written.
    static int set(TableView& memos, qint64 group, const QString& text);
};
