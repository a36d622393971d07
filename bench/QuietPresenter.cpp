#include "QuietPresenter.h"

#include <cstdio>

namespace {

void say(const char* kind, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", kind, text.toLocal8Bit().constData());
}

} // namespace

void QuietPresenter::error(const QString& text)
{
    say("error", text);
}

void QuietPresenter::information(const QString& text)
{
    say("information", text);
}

bool QuietPresenter::question(const QString& text)
{
    say("question (answered no)", text);
    return false;
}

bool QuietPresenter::confirm(const QString& text)
{
    say("confirm (answered no)", text);
    return false;
}
