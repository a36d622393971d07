#pragma once

#include "MemoRecord.h"

#include <QString>
#include <optional>
#include <vector>

// The plain-text layout export writes and import reads back: one section a memo,
//
//   标题：<title>
//   日期：<ISO date, or nothing>
//   分组：<group>            (only when the memo has one)
//   <empty line>
//   <content>
//   <empty line>
//   ----------------------------------------
//   <empty line>
//
// The content is followed by one line break of the layout's own, so a content that ends with line
// breaks keeps them. A content line that reads as the separator line (or as one behind backslashes)
// gets one more backslash in front, so the separator line only ever ends a section.
class MemoTextLayout {
public:
    static QString section(const MemoRecord& memo);

    struct Section {
        MemoRecord memo;
        int dateLine = 0; // 1-based, in the text read
    };
    // The sections of text when all of it is in the layout (an empty line may stand between
    // sections and at the end); nullopt when it is any other text. Dates are given as written.
    static std::optional<std::vector<Section>> read(const QString& text);
};
