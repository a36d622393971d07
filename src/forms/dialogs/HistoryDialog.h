#pragma once

#include "MemoVersions.h"

#include <QDialog>
#include <vector>

class HistoryCommands;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

// "历史版本": one memo's versions, the memo as it is on top ("当前"), then its earlier versions
// and deletion marks ("已删除"), newest first, with when and on which computer each was made, its
// size, title and first line. The chosen version shows read-only beside the current text, its
// differences from it marked; "恢复此版本" makes it the memo's values again.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(HistoryCommands& commands, QWidget* parent = nullptr);

    QLabel* Label_shm = nullptr;
    QTableWidget* TableWidget_lb = nullptr;
    QLabel* Label_dq = nullptr;
    // The current memo's date, title and group.
    QLabel* Label_dqzd = nullptr;
    QPlainTextEdit* Memo_dq = nullptr;
    QLabel* Label_bb = nullptr;
    // The chosen version's date, title and group.
    QLabel* Label_bbzd = nullptr;
    QTextEdit* Memo_bb = nullptr;
    QLabel* Label_tl = nullptr;
    QPushButton* Button_hf = nullptr;
    QPushButton* Button_gb = nullptr;

    // Reads the versions again, the current one chosen.
    void shuaxin();
    void Button_hfClick();

    // A version's time as the list gives it: local, "2026-12-31 21:30:00", or "时间不详".
    static QString timeText(const QDateTime& time);
    // A version's computer: "本机" for this one, else its id's first 8 digits, "不详" when not known.
    static QString computerText(const QString& computer, const QString& thisComputer);

private:
    // The version of the chosen row, or nothing.
    const MemoVersions::Version* chosen() const;
    void showChosen();
    // What a version's date, title and group are, above its text.
    QString fieldsText(const MemoVersions::Version& version) const;

    HistoryCommands& m_commands;
    std::vector<MemoVersions::Version> m_versions;
};
