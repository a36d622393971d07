#pragma once

// Points a window's global (Form_xgmm and the like) at the window while it exists: set when the
// window is made, cleared when it goes unless another window of its kind has taken the global.
template <typename Window>
class CurrentInstance {
public:
    CurrentInstance(Window*& global, Window* window)
        : m_global(global)
        , m_window(window)
    {
        m_global = window;
    }
    ~CurrentInstance()
    {
        if (m_global == m_window)
            m_global = nullptr;
    }
    CurrentInstance(const CurrentInstance&) = delete;
    CurrentInstance& operator=(const CurrentInstance&) = delete;

private:
    Window*& m_global;
    Window* m_window;
};
