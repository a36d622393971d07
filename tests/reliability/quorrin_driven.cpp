// The program as a user runs it, on the data file of a given program path, with a user's typing:
// once the main window is up it types a text into the first memo's content, leaves it unposted,
// and says "ready" on standard output. Its parent then ends it as the fault under test would.
// Given a signal, it queues the keystrokes instead, as they wait behind a long layout, and the
// signal comes while the first of them is handled.
//
// quorrin_driven <program path> [text to type [signal number]]
//
// Afterwards it takes commands on standard input, one a line:
// - "compact" compacts the data file as the button does, answered by "compacted" (or "failed")
//   once the file is open again;
// - "type TEXT" types TEXT at the end of the current memo's content, answered by "typed".
// An unknown command is answered by "failed". Each message box, as it shows, is reported as "box "
// followed by the first line of its text; it waits for an answer no one gives.

#include "DBMemo.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "TypeText.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void typeAtEnd(const QString& text)
{
    Form_qrn->DBMemo_nr->setFocus();
    Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
    typeText(Form_qrn->DBMemo_nr, text);
}

void run(const QString& command)
{
    if (!Form_qrn)
        return say(QStringLiteral("failed"));
    if (command.startsWith(QStringLiteral("type "))) {
        typeAtEnd(command.mid(5));
        return say(QStringLiteral("typed"));
    }
    if (command != QStringLiteral("compact"))
        return say(QStringLiteral("failed"));
    try {
        Form_qrn->Button_ysClick();
        say(QStringLiteral("compacted"));
    } catch (const std::exception&) {
        say(QStringLiteral("failed"));
    }
}

// Runs the commands the parent writes to standard input, one a line.
void takeCommands(QObject* parent)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, parent);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, [input, pending] {
        char bytes[4096];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(bytes, got);
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            const QString command = QString::fromUtf8(pending->left(end));
            pending->remove(0, end + 1);
            run(command);
        }
    });
}

// Reports each message box once, as it shows.
void reportBoxes(QObject* parent)
{
    auto* boxes = new QTimer(parent);
    QObject::connect(boxes, &QTimer::timeout, [] {
        static QPointer<QMessageBox> reported;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == reported || !box->isVisible())
            return;
        reported = box;
        say(QStringLiteral("box ") + box->text().section(QLatin1Char('\n'), 0, 0));
    });
    boxes->start(20);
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
        if (signal > 0) {
            if (!text.isEmpty()) {
                memo->setFocus();
                memo->moveCursor(QTextCursor::End);
            }
            QObject::connect(
                memo, &QPlainTextEdit::textChanged, memo, [signal] { std::raise(signal); },
                Qt::SingleShotConnection);
            for (const QChar c : text)
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(memo,
                                                new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, c));
        } else if (!text.isEmpty()) {
            typeAtEnd(text);
        }
        say(QStringLiteral("ready"));
        takeCommands(waiting->parent());
    });
    waiting->start(20);
    reportBoxes(&app);
    return Program::run(programPath);
}
