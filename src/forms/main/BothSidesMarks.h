#pragma once

#include <QObject>
#include <QString>

class MemoWindow;

// The mark of the memos a merge found changed on both computers (MemoIdentity::changedOnBoth):
// in the memo grid their 标题 shows "⚠ " before it, with a tooltip that says why, until the memo
// is made current, which clears its mark in the file and in the grid. The marked memos are read
// with one query after the file opens and after a merge; the memo current at that moment keeps
// its mark until it is made current again.
class BothSidesMarks : public QObject {
    Q_OBJECT
public:
    explicit BothSidesMarks(MemoWindow& window);

    // Reads the marked memos of the file and marks their rows; returns how many there are.
    int reload();
    // Drops the marks, before the file is opened again: its rows may have been renumbered.
    void forget();
    // The line beside the grid that tells of count marked memos.
    static QString hint(int count);
    static inline const QString prefix = QStringLiteral("⚠ ");

private:
    void memoMadeCurrent();

    MemoWindow& m_window;
};
