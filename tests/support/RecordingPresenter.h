#pragma once

#include "MessagePresenter.h"

#include <QList>
#include <QStringList>

// Answers message boxes without showing them and records each one as "kind: text", kind being
// error, information, question, confirm or discard. Installed for its lifetime.
class RecordingPresenter : public MessagePresenter {
public:
    RecordingPresenter();
    ~RecordingPresenter() override;

    void error(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    bool confirm(const QString& text) override;
    bool discard(const QString& text) override;

    // Answers for the next questions, confirmations and discard boxes, in order; once used up, defaultAnswer.
    QList<bool> answers;
    bool defaultAnswer = false;
    QStringList log;
    // Runs on every box after it is recorded (a test may act while the "box" is up).
    std::function<void(const QString& entry)> onBox;

private:
    bool answer(const QString& entry);
    void record(const QString& entry);
};
