#include "RecordingPresenter.h"

RecordingPresenter::RecordingPresenter()
{
    MessagePresenter::install(this);
}

RecordingPresenter::~RecordingPresenter()
{
    MessagePresenter::install(nullptr);
}

void RecordingPresenter::record(const QString& entry)
{
    log << entry;
    if (onBox)
        onBox(entry);
}

bool RecordingPresenter::answer(const QString& entry)
{
    record(entry);
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

void RecordingPresenter::error(const QString& text)
{
    record(QStringLiteral("error: ") + errorText(text));
}

void RecordingPresenter::information(const QString& text)
{
    record(QStringLiteral("information: ") + text);
}

bool RecordingPresenter::question(const QString& text)
{
    return answer(QStringLiteral("question: ") + text);
}

bool RecordingPresenter::confirm(const QString& text)
{
    return answer(QStringLiteral("confirm: ") + text);
}

bool RecordingPresenter::discard(const QString& text)
{
    return answer(QStringLiteral("discard: ") + text);
}
