#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Acts on modal windows the code under test opens and waits for. When a window that inherits
// className is shown, action runs on it as soon as the window's own event loop takes over (a
// queued call, no timer), so it can fill in and accept or close the window. Installed for its
// lifetime.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* window)>;

    ModalAnswerer(const char* className, Action action);
    ~ModalAnswerer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const char* m_className;
    Action m_action;
};
