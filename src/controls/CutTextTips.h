#pragma once

#include <QObject>

class QTableView;

// Shows the whole text of a grid's cell or column title in a tooltip when the column is too
// narrow for it. Other tooltips (a model's own) show as before.
class CutTextTips : public QObject {
    Q_OBJECT
public:
    explicit CutTextTips(QTableView* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_grid;
};
