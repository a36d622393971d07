#pragma once

#include <QString>

// What the user does in the open main window (Form_qrn), each through the window's own handler
// as a click or key would run it, and each ending when the memo grid has painted its new rows.
class WindowOperations {
public:
    // Picks group number group (0 is "全部") in the group selector.
    static void switchGroup(int group);
    // Chooses the search field and runs the search for text, as Enter in the search box does.
    static void search(const QString& field, const QString& text);
    // Empties the search box and runs the search again, which shows the selected group.
    static void clearSearch();
    // Clicks the title of the memo grid's column showing field.
    static void clickTitle(const QString& field);

private:
    static void paintGrid();
};
