#pragma once

#include "TableView.h"

// Brackets a change of a view's whole row set, as the bound grids and editors expect it:
// aboutToReset on entry; on exit resetDone, stateChanged when the state changed, and
// currentChanged.
class ResetScope {
public:
    explicit ResetScope(TableView& view)
        : m_view(view)
        , m_state(view.state())
    {
        emit m_view.aboutToReset();
    }
    ~ResetScope()
    {
        emit m_view.resetDone();
        if (m_view.state() != m_state)
            emit m_view.stateChanged();
        emit m_view.currentChanged();
    }
    ResetScope(const ResetScope&) = delete;
    ResetScope& operator=(const ResetScope&) = delete;

private:
    TableView& m_view;
    TableView::State m_state;
};
