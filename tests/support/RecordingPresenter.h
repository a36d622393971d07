#pragma once

#include "MessagePresenter.h"

#include <QList>
#include <QStringList>
#include <functional>

// Answers message boxes without showing them and records each one as "kind: text", kind being
// error, information, question, confirm or discard, and in full (caption, icon, buttons, text) in boxes.
// Installed for its lifetime.
class RecordingPresenter : public MessagePresenter {
public:
    RecordingPresenter();
    ~RecordingPresenter() override;

    // A box in full: "caption | icon | buttons | text", e.g. "信息 | information | OK | 密码错误";
    // a destructive question's buttons are "Yes [No]", its default in brackets.
    static QString describe(const Box& box);

    // Answers for the next questions, confirmations and discard boxes, in order; once used up, defaultAnswer.
    QList<bool> answers;
    bool defaultAnswer = false;
    QStringList log;
    QStringList boxes;
    // Runs on every box after it is recorded (a test may act while the "box" is up).
    std::function<void(const QString& entry)> onBox;

protected:
    bool present(const Box& box) override;
};
