#pragma once

#include "ResultTable.h"

#include <QString>

class QPlainTextEdit;

// A keystroke in a large memo: the main window's memo editor holding one memo of 100 KB, 1 MB or
// 10 MB (one line, or lines of about a hundred bytes), and of 200 KB of letters and digits without
// a break (a pasted key), beside a bare QPlainTextEdit in the same process with the same font,
// size, line wrapping and text. Each keystroke is timed until the editor has painted it: the key
// press and release, the events they leave, and the viewport's repaint.
class MemoTyping {
public:
    enum class Shape { Lines, OneLine, Unbroken };

    MemoTyping(const QString& folder, int repetitions);

    // One row per memo size and shape; the result's memo count is 1.
    RunResult run();

    // The memo's text, at least bytes bytes of UTF-8: the benchmark's mixed Chinese and ASCII
    // content, its line breaks kept or turned into spaces, or letters and digits.
    static QString text(qint64 bytes, Shape shape);

private:
    Measurement measure(qint64 bytes, Shape shape);
    static double keystroke(QPlainTextEdit* editor, int run);

    QString m_folder;
    int m_repetitions;
};
