#pragma once

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a long operation run step by step in one transaction: a dialog that shows only
// when the operation takes longer than about half a second, and whose "取消" stops it so that
// nothing of it is written. Called after each step with the count done.
class StepProgress {
public:
    StepProgress(QWidget* parent, const QString& label);
    ~StepProgress();

    // False once the user has cancelled.
    bool operator()(int done, int total);

private:
    std::shared_ptr<QProgressDialog> m_dialog;
};
