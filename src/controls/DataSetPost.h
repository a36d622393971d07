#pragma once

#include "TableView.h"

#include <QAction>
#include <QPointer>

class QPushButton;

// The post command for table views: it posts the view of the focused data control of its window
// and is enabled only while that view has a pending change (edit or insert). A push button that
// carries it takes no focus, so a click leaves the focus on the data control.
class DataSetPost : public QAction {
    Q_OBJECT
public:
    DataSetPost(const QString& text, QWidget* window);

    // The view of the focused data control, or nullptr when the focus is on no data control.
    TableView* target() const { return m_target; }
    // Lets button carry the command: its clicks trigger it and it is enabled with it.
    void attach(QPushButton* button);

    // The view a data control (or a widget inside one, such as a grid's cell editor) works on.
    static TableView* viewOf(QWidget* widget);

private:
    void retarget();
    void update();
    void run();

    QWidget* m_window;
    QPointer<TableView> m_target;
    QMetaObject::Connection m_stateConnection;
};
