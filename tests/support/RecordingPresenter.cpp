/*
 * Takes the place of the real message boxes during a test: while the object lives it is the
 * installed presenter, and each box becomes two text records and an immediate answer. A box is
 * recorded first, then handed to the test's hook, and only then answered, so the hook can still
 * change the answer this very box gets.
 */
#include "RecordingPresenter.h"

RecordingPresenter::RecordingPresenter()
{
    MessagePresenter::install(this);
}

RecordingPresenter::~RecordingPresenter()
{
    MessagePresenter::install(nullptr);
}

QString RecordingPresenter::describe(const Box& box)
{
    const QString icon = box.icon == Box::Icon::Critical      ? QStringLiteral("critical")
                         : box.icon == Box::Icon::Information ? QStringLiteral("information")
                         : box.icon == Box::Icon::Warning     ? QStringLiteral("warning")
                                                              : QStringLiteral("question");
    const QString buttons = box.buttons == Box::Buttons::Ok               ? QStringLiteral("OK")
                            : box.buttons == Box::Buttons::YesNo          ? QStringLiteral("Yes No")
                            : box.buttons == Box::Buttons::YesNoDefaultNo ? QStringLiteral("Yes [No]")
                            : box.buttons == Box::Buttons::OkCancel       ? QStringLiteral("OK Cancel")
                                                                    : QStringLiteral("放弃修改 返回");
    return QStringList{box.caption, icon, buttons, box.text}.join(QStringLiteral(" | "));
}

// The icon decides before the buttons: a critical box with OK and Cancel is logged as an error,
// not as a confirm.
bool RecordingPresenter::present(const Box& box)
{
    // The kind a test names a box by, from what the box offers.
    const QString kind = box.icon == Box::Icon::Critical            ? QStringLiteral("error")
                         : box.icon == Box::Icon::Information       ? QStringLiteral("information")
                         : box.buttons == Box::Buttons::OkCancel    ? QStringLiteral("confirm")
                         : box.buttons == Box::Buttons::DiscardBack ? QStringLiteral("discard")
                                                                    : QStringLiteral("question");
    const QString entry = kind + QStringLiteral(": ") + box.text;
    log << entry;
    boxes << describe(box);
    if (onBox)
        onBox(entry);
    // An OK box offers no choice, so it takes nothing from answers: a single queued answer waits
    // for the next real question.
    if (box.buttons == Box::Buttons::Ok)
        return true;
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}
