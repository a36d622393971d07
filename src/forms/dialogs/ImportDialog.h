#pragma once

#include "MemoImport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// What an import will do, shown before anything is written: "将导入 N 条备忘，M 行有误", the faulty
// lines (a file with any is refused: nothing is imported until they are mended), and where the
// memos that name no group go: the shown group, or a new group of the name typed.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // shownGroup: the name of the group the window shows, empty when it shows "全部" (the memos
    // that name no group then go into a new group).
    ImportDialog(const MemoImport& import, const QString& shownGroup, const QString& newGroupName,
                 QWidget* parent = nullptr);

    // Where the memos that name no group go, for the shown group's number.
    MemoImport::Fallback fallback(qint64 shownGroup) const;

    QPushButton* Button_dr = nullptr; // "导入"
    QRadioButton* RadioButton_dqfz = nullptr;
    QRadioButton* RadioButton_xfz = nullptr;
    QLineEdit* Edit_xfz = nullptr;
};
