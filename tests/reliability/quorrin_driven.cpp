// The program as a user runs it, on the data file of a given program path, with a user's typing:
// once the main window is up it types a text into the first memo's content, leaves it unposted,
// and says "ready" on standard output. Its parent then ends it as the fault under test would.
//
// quorrin_driven <program path> [text to type]

#include "DBMemo.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "TypeText.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    ProcessProtection::apply();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString programPath = QString::fromLocal8Bit(argv[1]);
    const QString text = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto* waiting = new QTimer(&app);
    QObject::connect(waiting, &QTimer::timeout, [waiting, text] {
        if (!Form_qrn || !Form_qrn->isVisible())
            return;
        waiting->stop();
        if (!text.isEmpty()) {
            Form_qrn->DBMemo_nr->setFocus();
            Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
            typeText(Form_qrn->DBMemo_nr, text);
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    waiting->start(20);
    return Program::run(programPath);
}
