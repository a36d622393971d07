#pragma once

#include <QString>
#include <optional>

class QWidget;

// Every message box the program shows goes through here, so tests can answer them without a
// modal loop. The program uses the real boxes; a test installs its own presenter.
class MessagePresenter {
public:
    // One box as the user sees it.
    struct Box {
        enum class Icon { Critical, Information, Question, Warning };
        enum class Buttons { Ok, YesNo, YesNoDefaultNo, OkCancel, DiscardBack };
        QString caption;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QString text;
    };

    virtual ~MessagePresenter() = default;

    // The error box: critical icon, caption "Quorrin", one OK button.
    void error(const QString& text);
    // The information box: caption "信息", information icon, one OK button.
    void information(const QString& text);
    // A yes/no question captioned "Quorrin"; true for yes.
    bool question(const QString& text);
    // A yes/no question about a step that cannot be undone ("永久删除", a restore): "否" is the
    // default, so Enter alone does nothing.
    bool destructive(const QString& text);
    // The same question, told apart from no answer at all: nothing when the box went without one
    // (the program ended under it, at a signal or the session's end), so that only an explicit
    // "否" counts as no.
    std::optional<bool> ask(const QString& text);
    // An OK/Cancel confirmation captioned "确认"; true for OK.
    bool confirm(const QString& text);
    // Asked when a change cannot be kept: captioned "Quorrin", warning icon, the buttons "放弃修改"
    // and "返回" (the default, also for Esc, so no key alone throws text away); true for "放弃修改".
    bool discard(const QString& text);

    static MessagePresenter& instance();
    // Installs a presenter (nullptr restores the real boxes); the caller keeps ownership.
    static void install(MessagePresenter* presenter);

    // An error's text as the error box shows it: a "." is added when the last character sorts
    // after ".".
    static QString errorText(const QString& message);

protected:
    // Shows the box and waits for the user; true for Yes, OK or "放弃修改". A box that goes without
    // any button chosen answers false and calls markUnanswered().
    virtual bool present(const Box& box);
    void markUnanswered() { m_unanswered = true; }
    // The parent of the box about to show (BoxOwner).
    static QWidget* owner();

private:
    bool m_unanswered = false;
};
