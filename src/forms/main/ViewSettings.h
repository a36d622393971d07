#pragma once

class DBMemo;
class QCheckBox;
class QSpinBox;
class QWidget;
class TableView;
class WindowPlacement;

// The main window's view settings, kept in the one row of the settings table: the window's place
// and size, the day offset, the two check boxes, the editor's font and colour, and the memo list's
// order and current row. The window's place is kept for each computer too (WindowPlaces), and
// that computer's own is the one brought back. Brings them back when the data file opens and
// writes them back.
class ViewSettings {
public:
    // The controls whose state the settings keep.
    struct Controls {
        WindowPlacement* placement;
        QSpinBox* days;
        QCheckBox* wrap;
        QCheckBox* onTop;
        DBMemo* editor;
    };

    // settings is the settings view, memos the memo view the grid shows.
    ViewSettings(TableView* settings, TableView* memos, const Controls& controls)
        : m_settings(settings)
        , m_memos(memos)
        , m_controls(controls)
    {
    }

    // Brings back the window's place and size, the day offset, the check boxes (a check box set
    // to another value takes effect as the user's click would), the editor's font and the memo
    // list's order.
    void restore();
    // Writes the memo list's order and current row, the window's frame and the day offset.
    void save();
    // Asks for the editor's font and colour; what the user changed is shown and written.
    void chooseFont(QWidget* parent);
    // The check boxes' clicks: the editor wraps lines or scrolls sideways, the window stays on top
    // or not, and the choice is written.
    void wrapClicked();
    void onTopClicked();

private:
    TableView* m_settings;
    TableView* m_memos;
    Controls m_controls;
};
