// The program as a user runs it, on the data file of a given program path, with a user's typing:
// once the main window is up it types a text into the first memo's content, leaves it unposted,
// and says "ready" on standard output. Its parent then ends it as the fault under test would.
// Given a signal, it queues the keystrokes instead, as they wait behind a long layout, and the
// signal comes while the first of them is handled. A line "compact" on standard input then
// compacts the data file as the button does, answered by "compacted" (or "failed") once the file
// is open again.
//
// quorrin_driven <program path> [text to type [signal number]]

#include "DBMemo.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "TypeText.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

void answer(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Runs the commands the parent writes to standard input, one a line.
void takeCommands(QObject* parent)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, parent);
    auto line = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, [input, line] {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            input->setEnabled(false);
            return;
        }
        if (c != '\n') {
            line->append(c);
            return;
        }
        const QByteArray command = std::exchange(*line, {});
        if (command != "compact" || !Form_qrn)
            return answer("failed\n");
        try {
            Form_qrn->Button_ysClick();
            answer("compacted\n");
        } catch (const std::exception&) {
            answer("failed\n");
        }
    });
}

} // namespace

int main(int argc, char* argv[])
{
    ProcessProtection::apply();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString programPath = QString::fromLocal8Bit(argv[1]);
    const QString text = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int signal = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    auto* waiting = new QTimer(&app);
    QObject::connect(waiting, &QTimer::timeout, [waiting, text, signal] {
        if (!Form_qrn || !Form_qrn->isVisible())
            return;
        waiting->stop();
        DBMemo* memo = Form_qrn->DBMemo_nr;
        if (!text.isEmpty()) {
            memo->setFocus();
            memo->moveCursor(QTextCursor::End);
        }
        if (signal > 0) {
            QObject::connect(
                memo, &QPlainTextEdit::textChanged, memo, [signal] { std::raise(signal); },
                Qt::SingleShotConnection);
            for (const QChar c : text)
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(memo,
                                                new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, c));
        } else if (!text.isEmpty()) {
            typeText(memo, text);
        }
        answer("ready\n");
        takeCommands(waiting->parent());
    });
    waiting->start(20);
    return Program::run(programPath);
}
