#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TrashCommands;

// The trash ("回收站"): the deleted memos still kept, newest first (date, title, group, when
// deleted), any of which the user restores or removes for good. Shown modally from the main
// window's "回收站…"; frees itself when it closes.
class TForm_hshzh : public QDialog {
    Q_OBJECT
public:
    TForm_hshzh(TrashCommands& commands, QWidget* parent = nullptr);
    ~TForm_hshzh() override;

    QTableWidget* TableWidget_lb = nullptr;
    QLabel* Label_shm = nullptr;
    QPushButton* Button_hf = nullptr;
    QPushButton* Button_yjshch = nullptr;
    QPushButton* Button_gb = nullptr;

    // Reads the trash again.
    void shuaxin();
    void Button_hfClick();
    void Button_yjshchClick();

private:
    // The entries of the selected rows, in the list's order.
    std::vector<qint64> chosen() const;
    void updateButtons();

    TrashCommands& m_commands;
};

extern TForm_hshzh* Form_hshzh;
