#pragma once

#include <QDialog>

class DBGrid;
class DataSetPost;
class QPushButton;
class TableView;

// The groups dialog: adds, deletes, renames and reorders the rows of the groups table through the
// main window's group view, which its grid edits. Closing it writes a name still being typed and
// reopens both of the main window's group views so their selectors list the new names and order.
// It frees itself when it closes.
class TForm_fz : public QDialog {
    Q_OBJECT
public:
    // groups: the view the grid edits (the main window's ADOTable_fz); moveTargets: the main
    // window's other group view (ADOTable_zhdfz).
    TForm_fz(QWidget* parent, TableView* groups, TableView* moveTargets);
    ~TForm_fz() override;

    DBGrid* DBGrid_fz = nullptr;
    QPushButton* Button_zj = nullptr;
    QPushButton* Button_shch = nullptr;
    QPushButton* Button_sy = nullptr;
    QPushButton* Button_xy = nullptr;
    QPushButton* Button_bc = nullptr;
    QPushButton* Button_fh = nullptr;
    // "保存": posts the view of the focused data control while it has a pending change.
    DataSetPost* DataSetPost_bc = nullptr;

    // The number the next new group gets; num() keeps it up to date.
    int newNumber = 0;
    // Sets newNumber to the smallest number 0..255 no group holds; false, leaving newNumber as it
    // was, when all are held. Walks the group view, leaving it on its last row.
    bool num();

    void Button_zjClick();
    void Button_shchClick();
    void Button_syClick();
    void Button_xyClick();
    void Button_fhClick();

    // The information text when no number is left for a new group.
    static const QString allNumbersTaken;

protected:
    // Every way of closing (返回, the close box, Esc) ends here.
    void done(int result) override;

private:
    void createControls();
    void FormClose();
    void postPendingName();
    bool currentIsAll() const;

    TableView* m_groups;
    TableView* m_moveTargets;
};

// The groups dialog while it is open.
extern TForm_fz* Form_fz;
