/*
 * Serves commands from standard input inside the running program, turning each line into clicks
 * and key presses on the real forms and answering on standard output. A timer waits until
 * something can be operated, says so once, and only then starts listening for input. Bytes gather
 * in a buffer, whole lines become word lists, and one dispatcher runs them and reports an empty
 * failure text as "ok". Meanwhile an application-wide event filter records each dialog shown, and
 * answers message boxes while a flag shared with the password, group and login commands is set.
 * Because clicks may open modal dialogs, much of this runs in nested event loops.
 */
#include "WindowChild.h"

#include "BackupPasswordDialog.h"
#include "CommandLine.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "GridHint.h"
#include "PasswordEdit.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "TableView.h"
#include "Translations.h"
#include "Unit_dl.h"
#include "Unit_fz.h"
#include "Unit_qrn.h"
#include "Unit_xgmm.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("标题");
const QString kContent = QStringLiteral("内容");
const QString kDate = QStringLiteral("日期");

// The field is found by name on each call, so callers need not know the order of the view's
// fields.
QString fieldText(const TableView& view, int row, const QString& field)
{
    return view.valueAt(row, view.fieldIndex(field)).toString();
}

} // namespace

// At least three arguments are required, so run can read argv[2] as the data file once this
// returns true.
bool WindowChild::wanted(int argc, char* argv[])
{
    return argc >= 3 && std::strcmp(argv[1], option) == 0;
}

// The order matters: the application object must exist before the WindowChild, whose constructor
// installs a filter on qApp, and being declared later the child is also destroyed first. Status 2
// means the arguments do not ask for a child.
int WindowChild::run(int argc, char* argv[])
{
    if (!wanted(argc, argv))
        return 2;
    ProcessProtection::apply();
    const QString dataFile = QString::fromLocal8Bit(argv[2]);
    // Qt is shown the program name only, so it does not try to read the option or the data file as
    // arguments of its own. QApplication keeps a reference to this count, so it must live as long
    // as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    CommandLine::nameApplication();
    Translations::install();
    WindowChild child;
    return Program::run(QCoreApplication::applicationFilePath(), dataFile);
}

// Only sets things up; nothing happens until an event loop runs. The timer polls every 20 ms and
// also fires inside the nested loop of a modal box, which is how "ready" can be said while a box
// blocks the start-up.
WindowChild::WindowChild()
{
    qApp->installEventFilter(this);
    // "ready" once the user is in and the main window shows, or a box or the login waits for the
    // user first; the commands are read from then on.
    auto* waiting = new QTimer(this);
    connect(waiting, &QTimer::timeout, this, [this, waiting] {
        const bool login = Form_dl && Form_dl->isVisible();
        if (!(Form_qrn && Form_qrn->isVisible()) && !login && !QApplication::activeModalWidget())
            return;
        // Stopped before the reply, so "ready" is said once and only one notifier is made.
        // Commands written earlier simply stay in the pipe until then.
        waiting->stop();
        reply(QStringLiteral("ready"));
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [this, input] {
            char bytes[4096];
            // Read straight from the descriptor, since bytes held back in a stdio buffer would not
            // wake the notifier again. One read may bring part of a line or several lines;
            // m_pending keeps whatever has no line break yet.
            const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (got <= 0) {
                // The parent is gone: the program ends as at a closed session.
                input->setEnabled(false);
                // A descriptor at its end stays readable, so the notifier is switched off first or
                // it would fire over and over while the program closes.
                QApplication::quit();
                return;
            }
            m_pending.append(bytes, got);
            readCommands();
        });
    });
    waiting->start(20);
}

// Sees the events of every widget because it is installed on the application. It only watches: the
// event is passed on through the base class, so the dialog shows as usual. A dialog shown twice is
// recorded twice, and only message boxes get a "text", cut to its first line: "Saved\nto disk" is
// kept as "Saved".
bool WindowChild::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            QJsonObject box{{QStringLiteral("kind"), QString::fromLatin1(dialog->metaObject()->className())},
                            {QStringLiteral("title"), dialog->windowTitle()}};
            auto* message = qobject_cast<QMessageBox*>(dialog);
            if (message)
                box.insert(QStringLiteral("text"), message->text().section(QLatin1Char('\n'), 0, 0));
            m_boxes << box;
            // A box a command expects is answered by its default button once it runs.
            if (message && m_answerBoxes) {
                // The flag is tested now, at the show, and not when the timer fires, so a box
                // shown under a command is still answered if the flag has been cleared since. The
                // click is put off because the box is still in the middle of being shown; with the
                // box as the timer's context, nothing fires once it is destroyed.
                const QPointer<QMessageBox> shown = message;
                QTimer::singleShot(0, message, [shown] {
                    if (shown && shown->defaultButton())
                        shown->defaultButton()->click();
                    else if (shown)
                        shown->accept();
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Flushed after each line because stdout into a pipe is buffered in blocks, and the parent would
// otherwise wait for an answer that is still held here.
void WindowChild::reply(const QString& line) const
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// May be entered again while a command is running, when that command opens a modal dialog whose
// event loop reads more input. Hence the search for the next line break starts afresh on each turn
// instead of relying on an old position.
void WindowChild::readCommands()
{
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        // Taken out before the command runs, so a nested call cannot run the same line a second
        // time.
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        QStringList command;
        for (const QJsonValue& word : document.array())
            command << word.toString();
        // Text that does not parse, JSON that is not an array, and an empty array all end up here,
        // so runCommand can rely on a first word.
        if (command.isEmpty()) {
            reply(QStringLiteral("error not a JSON array of texts: ") + QString::fromUtf8(line));
            continue;
        }
        // An exception becomes an error line, so the parent gets its answer and the exception does
        // not pass through Qt's event loop.
        try {
            runCommand(command);
        } catch (const std::exception& error) {
            reply(QStringLiteral("error ") + QString::fromUtf8(error.what()));
        }
    }
}

// Of several memos with the same title, the first row wins. A memo that is already current is not
// clicked again. Otherwise success is judged by the view's current row after the click, not by the
// click having been sent.
bool WindowChild::select(const QString& title)
{
    const TableView& view = *Form_qrn->ADOTable_qrn;
    DBGrid* grid = Form_qrn->DBGrid_bg;
    for (int row = 0; row < view.recordCount(); ++row) {
        if (fieldText(view, row, kTitle) != title)
            continue;
        if (view.currentRow() == row)
            return true;
        const QModelIndex cell = grid->model()->index(row, 1);
        // The cell must be scrolled into view first, as a mouse click can only land on a visible
        // part of the grid.
        grid->scrollTo(cell);
        UserInput::clickCell(grid, row, 1);
        return view.currentRow() == row;
    }
    return false;
}

// Returns an empty text on success, otherwise the reason, as the other helpers returning a text
// do. The five words are the verb and its four values; a date such as 2024-02-30 fails to parse
// and is refused before anything is clicked.
QString WindowChild::add(const QStringList& command)
{
    if (command.size() != 5)
        return QStringLiteral("add takes a group, a date, a title and a content");
    const QDate date = QDate::fromString(command[2], Qt::ISODate);
    if (!date.isValid())
        return QStringLiteral("not a date: ") + command[2];
    if (Form_qrn->DBLookupComboBox_fz->currentText() != command[1] &&
        !UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, command[1]))
        return QStringLiteral("no group ") + command[1];
    // Counted after the group is picked, so that rows changed by the pick are not taken for the
    // added memo.
    const int before = Form_qrn->ADOTable_qrn->recordCount();
    // The form's clock is replaced just for the click, so the memo gets the wanted date, and is
    // put back right after it.
    Form_qrn->today = [date] {
        return date;
    };
    Form_qrn->Button_zj->click();
    Form_qrn->today = &Clock::today;
    // The new memo is written at once, titled with a placeholder, and left in edit.
    if (Form_qrn->ADOTable_qrn->recordCount() != before + 1 || !Form_qrn->ADOTable_qrn->isEditing())
        return QStringLiteral("the memo was not added (%1)").arg(Form_qrn->GridHint_tsh->text());
    // Typing into the grid opens the new memo's title with its placeholder selected.
    UserInput::typeText(Form_qrn->DBGrid_bg, command[3]);
    Form_qrn->DBMemo_nr->setFocus();
    UserInput::replaceText(Form_qrn->DBMemo_nr, command[4]);
    // A click returns nothing, so the outcome is read from the table: still editing afterwards
    // means the save did not go through.
    Form_qrn->Button_bc->click();
    if (Form_qrn->ADOTable_qrn->isEditing())
        return QStringLiteral("the memo was not posted");
    return {};
}

// The click on Button_mm stays in the dialog's event loop until the dialog closes, so the work is
// done from a timer firing inside that loop. The lambda uses this method's locals by reference,
// which holds because the timer is itself a local and is stopped before they go.
QString WindowChild::password(const QString& current, const QString& next)
{
    bool shown = false;
    // Looked for until the dialog is up: the click may run the event loop before it shows.
    QTimer looking;
    looking.setInterval(20);
    QObject::connect(&looking, &QTimer::timeout, Form_qrn, [&] {
        if (!Form_xgmm || QApplication::activeModalWidget() != Form_xgmm)
            return;
        // Stopped before anything is typed, since the boxes shown below run event loops in which
        // the timer would fire again and type everything twice.
        looking.stop();
        shown = true;
        UserInput::type(Form_xgmm->Edit_jmm, current);
        UserInput::type(Form_xgmm->Edit_xmm, next);
        UserInput::type(Form_xgmm->Edit_qrxmm, next);
        m_answerBoxes = true;
        // A guarded pointer, because an accepted password may close and destroy the dialog during
        // the click.
        const QPointer<TForm_xgmm> dialog = Form_xgmm;
        Form_xgmm->Button_dl->click();
        m_answerBoxes = false;
        // A refused password leaves the dialog up: it is cancelled.
        if (dialog && dialog->isVisible())
            dialog->Button_qx->click();
    });
    const qsizetype before = m_boxes.size();
    looking.start();
    Form_qrn->Button_mm->click();
    looking.stop();
    if (!shown)
        return QStringLiteral("the password dialog did not open");
    // The result is judged by the last box shown since the count was taken. With no new box the
    // text is empty, which counts as a failure.
    const QString said =
        m_boxes.size() > before ? m_boxes.last()[QStringLiteral("text")].toString() : QString();
    return said == QStringLiteral("修改密码成功!") ? QString()
                                                   : QStringLiteral("the password was not changed: ") + said;
}

// Works from a timer inside the dialog's event loop, as password does, but judges the result by
// the main window's group selector instead of a box.
QString WindowChild::addGroup(const QString& name)
{
    bool shown = false;
    QTimer looking;
    looking.setInterval(20);
    QObject::connect(&looking, &QTimer::timeout, Form_qrn, [&] {
        if (!Form_fz || QApplication::activeModalWidget() != Form_fz)
            return;
        looking.stop();
        shown = true;
        m_answerBoxes = true;
        Form_fz->Button_zj->click();
        // Typing into the grid renames the new group; 返回 writes the name and closes.
        UserInput::typeText(Form_fz->DBGrid_fz, name);
        // Looked up again, as the dialog may have gone while the name was typed.
        if (Form_fz)
            Form_fz->Button_fh->click();
        m_answerBoxes = false;
    });
    looking.start();
    Form_qrn->Button_fz->click();
    looking.stop();
    if (!shown)
        return QStringLiteral("the groups dialog did not open");
    if (Form_qrn->DBLookupComboBox_fz->findText(name) < 0)
        return QStringLiteral("the group selector does not list ") + name;
    return {};
}

// Only the active modal widget is searched, so with boxes on top of each other the upper one is
// answered. Mnemonic marks are ignored: "&Yes" matches "Yes".
QString WindowChild::answer(const QString& button)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return QStringLiteral("no box is up");
    for (QAbstractButton* each : modal->findChildren<QAbstractButton*>()) {
        if (each->isVisible() && each->text().remove(QLatin1Char('&')) == button) {
            // Returns right after the click, because the box and its buttons may no longer exist.
            each->click();
            return {};
        }
    }
    return QStringLiteral("the box has no button ") + button;
}

// Each branch leaves failure empty on success, and the single reply at the end turns it into "ok"
// or "error". Commands that yield data send their lines first, so the closing line always comes
// last.
void WindowChild::runCommand(const QStringList& command)
{
    const QString& verb = command[0];
    QString failure;
    if (!Form_qrn) {
        failure = QStringLiteral("the window is gone");
    } else if (verb == QStringLiteral("edit") || verb == QStringLiteral("type")) {
        if (command.size() != 3) {
            failure = verb + QStringLiteral(" takes a title and a text");
        } else if (!select(command[1])) {
            failure = QStringLiteral("no memo titled ") + command[1];
        } else {
            DBMemo* editor = Form_qrn->DBMemo_nr;
            editor->setFocus();
            if (verb == QStringLiteral("edit")) {
                UserInput::replaceText(editor, command[2]);
                Form_qrn->Button_bc->click();
                if (Form_qrn->ADOTable_qrn->isEditing())
                    failure = QStringLiteral("the change was not posted");
            } else {
                // The cursor goes to the end so that the typed text follows the existing content,
                // and the memo is left in edit for a later "post".
                editor->moveCursor(QTextCursor::End);
                UserInput::type(editor, command[2]);
            }
        }
    } else if (verb == QStringLiteral("post")) {
        Form_qrn->Button_bc->click();
        if (Form_qrn->ADOTable_qrn->isEditing())
            failure = QStringLiteral("the change was not posted");
    } else if (verb == QStringLiteral("add")) {
        failure = add(command);
    } else if (verb == QStringLiteral("delete")) {
        if (command.size() != 2 || !select(command[1]))
            failure = QStringLiteral("no memo titled ") + command.value(1);
        else
            Form_qrn->Button_shch->click();
    } else if (verb == QStringLiteral("rows")) {
        TableView& view = *Form_qrn->ADOTable_qrn;
        // Contents may still be arriving in the background, so they are waited for before the rows
        // are listed.
        view.ensureContentsLoaded();
        for (int row = 0; row < view.recordCount(); ++row) {
            const QJsonObject memo{{QStringLiteral("date"), fieldText(view, row, kDate)},
                                   {QStringLiteral("title"), fieldText(view, row, kTitle)},
                                   {QStringLiteral("content"), fieldText(view, row, kContent)}};
            // Compact JSON escapes line breaks inside a content, so one memo stays one line of the
            // protocol.
            reply(QString::fromUtf8(QJsonDocument(memo).toJson(QJsonDocument::Compact)));
        }
    } else if (verb == QStringLiteral("boxes")) {
        for (const QJsonObject& box : std::as_const(m_boxes))
            reply(QString::fromUtf8(QJsonDocument(box).toJson(QJsonDocument::Compact)));
    } else if (verb == QStringLiteral("password")) {
        failure = command.size() == 3 ? password(command[1], command[2])
                                      : QStringLiteral("password takes the current and the new password");
    } else if (verb == QStringLiteral("group")) {
        failure = command.size() == 2 ? addGroup(command[1]) : QStringLiteral("group takes a name");
    } else if (verb == QStringLiteral("login")) {
        if (command.size() != 2 || !Form_dl || !Form_dl->isVisible()) {
            failure = QStringLiteral("no login waits");
        } else {
            UserInput::type(Form_dl->Edit_mm, command[1]);
            // A box the login raises is answered at once, so the click can return and the main
            // window be checked.
            m_answerBoxes = true;
            Form_dl->Button_dl->click();
            m_answerBoxes = false;
            if (!Form_qrn || !Form_qrn->isVisible())
                failure = QStringLiteral("the password was refused");
        }
    } else if (verb == QStringLiteral("typepassword")) {
        auto* dialog = qobject_cast<BackupPasswordDialog*>(QApplication::activeModalWidget());
        if (command.size() != 2 || !dialog) {
            failure = QStringLiteral("no password dialog waits");
        } else {
            UserInput::type(dialog->Edit_mm, command[1]);
            // Copied before the click, after which the dialog and its label may be gone.
            const QString prompt = dialog->Label_ts->text();
            const QPointer<BackupPasswordDialog> asked = dialog;
            dialog->Button_qd->click();
            if (asked && asked->isVisible())
                failure = QStringLiteral("the password was refused for: ") + prompt;
        }
    } else if (verb == QStringLiteral("answer")) {
        failure = command.size() == 2 ? answer(command[1]) : QStringLiteral("answer takes a button's text");
    } else if (verb == QStringLiteral("quit")) {
        // Answered before closing, as the program may end before it could reply later. The closing
        // waits for the event loop, so this handler returns first.
        reply(QStringLiteral("ok"));
        // A box still up (it is among those the boxes command lists) goes first, as the user
        // answers it before closing.
        QTimer::singleShot(0, Form_qrn, [] {
            // Dialogs are rejected from the top down: a message box over the password dialog goes
            // first, the dialog next. Processing events in between lets each nested loop finish; a
            // modal widget that is no dialog ends the loop, since it cannot be rejected.
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    break;
                QApplication::processEvents();
            }
            Form_qrn->close();
        });
        return;
    } else {
        failure = QStringLiteral("unknown command ") + verb;
    }
    reply(failure.isEmpty() ? QStringLiteral("ok") : QStringLiteral("error ") + failure);
}
