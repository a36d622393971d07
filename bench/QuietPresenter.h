#pragma once

#include "MessagePresenter.h"

// Answers every message box at once without showing it: the text goes to standard error and each
// question is declined, so an unexpected box can never stop an unattended run.
class QuietPresenter : public MessagePresenter {
protected:
    bool present(const Box& box) override;
};
