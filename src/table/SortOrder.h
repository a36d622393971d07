#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A parsed sort spec such as "日期 DESC" or "标题 ASC;日期" ("," and ";" separate keys). Keys that
// name no known field are dropped, so a damaged spec sorts by what it still names, or not at all.
class SortOrder {
public:
    struct Key {
        int field;
        bool descending;
    };

    static SortOrder parse(const QString& spec, const QStringList& fieldNames);

    const std::vector<Key>& keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.empty(); }

private:
    std::vector<Key> m_keys;
};
