#pragma once

#include <QString>

// One memo as export and import carry it: the date as the file's ISO text ("" when it has none),
// the title, the content and the name of its group ("" when no group holds its number).
struct MemoRecord {
    QString date;
    QString title;
    QString content;
    QString group;

    bool operator==(const MemoRecord& other) const = default;
};
