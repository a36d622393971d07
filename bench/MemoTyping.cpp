#include "MemoTyping.h"

#include "DBMemo.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "DraftKeeper.h"
#include "MemoGenerator.h"
#include "Statement.h"
#include "TableView.h"
#include "Unit_qrn.h"
#include "WindowTiming.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The least time, in milliseconds, each side's timed keystrokes add up to, and the most of them.
constexpr double kLeastWork = 50;
constexpr int kMostKeystrokes = 200;

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double total(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum;
}

QString sizeName(qint64 bytes)
{
    return bytes >= 1000000 ? QStringLiteral("%1 MB").arg(bytes / 1000000)
                            : QStringLiteral("%1 KB").arg(bytes / 1000);
}

} // namespace

MemoTyping::MemoTyping(const QString& folder, int repetitions)
    : m_folder(folder)
    , m_repetitions(repetitions)
{
}

QString MemoTyping::text(qint64 bytes, Shape shape)
{
    QString result;
    if (shape == Shape::Unbroken) {
        // No line may be broken between letters and digits.
        static const QString digits =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        quint32 state = 20240601;
        result.reserve(bytes);
        while (result.size() < bytes) {
            state = state * 1664525u + 1013904223u;
            result += digits.at(int((state >> 16) % quint32(digits.size())));
        }
        return result;
    }
    qint64 size = 0;
    for (quint64 seed = 1; size < bytes; ++seed) {
        const QString piece = MemoGenerator::sampleContent(seed);
        size += piece.toUtf8().size();
        result += piece;
    }
    if (shape == Shape::OneLine)
        result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

double MemoTyping::keystroke(QPlainTextEdit* editor, int run)
{
    // Chinese and ASCII by turns, as a key press delivers them.
    const QString character = run % 2 ? QStringLiteral("字") : QStringLiteral("a");
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(editor, &release);
    QApplication::processEvents();
    editor->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

Measurement MemoTyping::measure(qint64 bytes, Shape shape)
{
    const QString name = QStringLiteral("keystroke, %1 memo, %2")
                             .arg(sizeName(bytes), shape == Shape::Lines     ? QStringLiteral("lines")
                                                   : shape == Shape::OneLine ? QStringLiteral("one line")
                                                                             : QStringLiteral("unbroken"));
    std::fprintf(stderr, "  %s ...\n", name.toUtf8().constData());
    const QString content = text(bytes, shape);

    const QString folder = QDir(m_folder).filePath(QStringLiteral("typing-%1-%2").arg(bytes).arg(int(shape)));
    QDir().mkpath(folder);
    const QString programPath = QDir(folder).filePath(QStringLiteral("quorrin"));
    const QString dataPath = DataFile::pathFor(programPath);
    QFile::remove(dataPath);
    MemoGenerator::create(dataPath, 1);
    {
        Database db(dataPath, QByteArray(kDataFileKey));
        Statement update(db, QStringLiteral("UPDATE \"Quorrin\" SET \"内容\" = ?1, \"分组\" = 1"));
        update.bindText(1, content);
        update.run();
    }

    WindowTiming::showMainWindow(programPath);
    DBMemo* memo = Form_qrn->DBMemo_nr;
    auto* drafts = Form_qrn->findChild<DraftKeeper*>(QStringLiteral("DraftKeeper"));
    if (memo->isReadOnly() || memo->document()->characterCount() != content.size() + 1 || !drafts)
        throw DataError(QStringLiteral("the memo editor does not hold the memo"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);

    // The bare editor: what the memo editor is built on, with the font, size and line wrapping
    // the window gives it, and Qt's own word wrapping.
    QPlainTextEdit plain;
    plain.setFont(memo->font());
    plain.setLineWrapMode(memo->lineWrapMode());
    plain.setVerticalScrollBarPolicy(memo->verticalScrollBarPolicy());
    plain.setHorizontalScrollBarPolicy(memo->horizontalScrollBarPolicy());
    plain.resize(memo->size());
    plain.setPlainText(content);
    plain.show();
    plain.moveCursor(QTextCursor::End);
    QApplication::processEvents();

    // The first keystroke puts the memo into edit; the timed ones are those that follow.
    keystroke(memo, 0);
    drafts->saveNow();
    keystroke(&plain, 0);

    std::vector<double> ours, bare;
    for (int i = 0;
         i < kMostKeystrokes && (i < m_repetitions || total(ours) < kLeastWork || total(bare) < kLeastWork);
         ++i) {
        // The draft the window keeps two seconds after the last keystroke is written untimed
        // between keystrokes, so its timer never fires in the bare editor's time.
        const auto typeOurs = [&] {
            ours.push_back(keystroke(memo, i + 1));
            drafts->saveNow();
        };
        if (i % 2 == 0) {
            typeOurs();
            bare.push_back(keystroke(&plain, i + 1));
        } else {
            bare.push_back(keystroke(&plain, i + 1));
            typeOurs();
        }
    }
    if (memo->document()->characterCount() != plain.document()->characterCount())
        throw DataError(QStringLiteral("the memo editor and the bare editor hold different texts"));
    plain.hide();
    Form_qrn->ADOTable_qrn->cancel();
    WindowTiming::closeMainWindow();

    Measurement m;
    m.operation = name;
    m.ours = median(ours);
    m.raw = median(bare);
    m.target = 1.2;
    return m;
}

RunResult MemoTyping::run()
{
    std::fprintf(stderr, "typing in large memos in %s ...\n", m_folder.toUtf8().constData());
    RunResult result;
    result.memos = 1;
    for (const qint64 bytes : {qint64(100000), qint64(1000000), qint64(10000000)})
        for (const Shape shape : {Shape::OneLine, Shape::Lines})
            result.measurements.push_back(measure(bytes, shape));
    // Qt's word wrapping of a stretch without a break takes time growing with its square: over a
    // second a keystroke in the bare editor at this size, half a minute at 1 MB.
    result.measurements.push_back(measure(200000, Shape::Unbroken));
    return result;
}
