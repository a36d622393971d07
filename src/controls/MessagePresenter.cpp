#include "MessagePresenter.h"

#include "BoxOwner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

namespace {

MessagePresenter* installed = nullptr;

// The room a window manager's title bar takes beside the caption: the window's icon, the buttons
// to minimise, maximise and close it, and the margins between them.
constexpr int kTitleBarRoom = 160;

// A box is as wide as its text, and the window manager cuts a caption that does not fit beside
// its title-bar buttons ("Qu…rin" over a short error): the box is kept wide enough for the whole
// caption, measured in the bold face title bars use.
void fitCaption(QMessageBox& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    // The box sizes itself from its layout's minimum when it is shown; a row of that width holds it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

// A box made on the heap as its owner's child and deleted when done with: an owner deleted while
// the box waits (the program ending under it) takes the box along, which a box on the stack would
// not survive.
class OwnedBox {
public:
    explicit OwnedBox(QMessageBox* box)
        : m_box(box)
    {
    }
    ~OwnedBox() { delete m_box.data(); }
    OwnedBox(const OwnedBox&) = delete;
    OwnedBox& operator=(const OwnedBox&) = delete;

    QMessageBox* operator->() const { return m_box.data(); }
    QMessageBox& operator*() const { return *m_box; }
    // Whether the box went with its owner while it waited.
    bool gone() const { return m_box.isNull(); }

private:
    QPointer<QMessageBox> m_box;
};

} // namespace

MessagePresenter& MessagePresenter::instance()
{
    static MessagePresenter real;
    return installed ? *installed : real;
}

// The pointer is kept but never deleted here, so the presenter must outlive its use. Passing
// nullptr brings the built-in one back.
void MessagePresenter::install(MessagePresenter* presenter)
{
    installed = presenter;
}

// Closes a sentence that ends in a character above '.' in code order: "Disk full" becomes "Disk
// full.", while "Done." and a text ending in ')' stay as they are. The empty test comes first
// because back() needs a character.
QString MessagePresenter::errorText(const QString& message)
{
    // A sentence already closed by Chinese punctuation gets no second full stop.
    if (!message.isEmpty() && message.back() > QLatin1Char('.') &&
        !QStringLiteral("。！？…”）").contains(message.back()))
        return message + QLatin1Char('.');
    return message;
}

QWidget* MessagePresenter::owner()
{
    return BoxOwner::of();
}

void MessagePresenter::error(const QString& text)
{
    present({QStringLiteral("Quorrin"), Box::Icon::Critical, Box::Buttons::Ok, errorText(text)});
}

void MessagePresenter::information(const QString& text)
{
    present({QStringLiteral("信息"), Box::Icon::Information, Box::Buttons::Ok, text});
}

bool MessagePresenter::question(const QString& text)
{
    return present({QStringLiteral("Quorrin"), Box::Icon::Question, Box::Buttons::YesNo, text});
}

bool MessagePresenter::destructive(const QString& text)
{
    return present({QStringLiteral("Quorrin"), Box::Icon::Question, Box::Buttons::YesNoDefaultNo, text});
}

std::optional<bool> MessagePresenter::ask(const QString& text)
{
    m_unanswered = false;
    const bool yes = present({QStringLiteral("Quorrin"), Box::Icon::Question, Box::Buttons::YesNo, text});
    if (m_unanswered)
        return std::nullopt;
    return yes;
}

bool MessagePresenter::confirm(const QString& text)
{
    return present({QStringLiteral("确认"), Box::Icon::Question, Box::Buttons::OkCancel, text});
}

bool MessagePresenter::discard(const QString& text)
{
    return present({QStringLiteral("Quorrin"), Box::Icon::Warning, Box::Buttons::DiscardBack, text});
}

bool MessagePresenter::present(const Box& box)
{
    const QMessageBox::Icon icon = box.icon == Box::Icon::Critical      ? QMessageBox::Critical
                                   : box.icon == Box::Icon::Information ? QMessageBox::Information
                                   : box.icon == Box::Icon::Warning     ? QMessageBox::Warning
                                                                        : QMessageBox::Question;
    if (box.buttons == Box::Buttons::DiscardBack) {
        // "返回" is the default and the escape button: no key alone throws text away.
        const OwnedBox message(new QMessageBox(icon, box.caption, box.text, QMessageBox::NoButton, owner()));
        QPushButton* discardButton =
            message->addButton(QStringLiteral("放弃修改"), QMessageBox::DestructiveRole);
        QPushButton* backButton = message->addButton(QStringLiteral("返回"), QMessageBox::RejectRole);
        message->setDefaultButton(backButton);
        message->setEscapeButton(backButton);
        fitCaption(*message);
        message->exec();
        if (message.gone() || !message->clickedButton()) {
            markUnanswered();
            return false;
        }
        return message->clickedButton() == discardButton;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton preset = QMessageBox::Ok;
    if (box.buttons == Box::Buttons::YesNo || box.buttons == Box::Buttons::YesNoDefaultNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        preset = box.buttons == Box::Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No;
    } else if (box.buttons == Box::Buttons::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        preset = QMessageBox::Cancel;
    }
    const OwnedBox message(new QMessageBox(icon, box.caption, box.text, buttons, owner()));
    message->setDefaultButton(preset);
    fitCaption(*message);
    const int answer = message->exec();
    // Esc and the window's close button choose the escape button ("No", "Cancel"); only an event
    // loop told to end (a signal, the session's end) or the box's window going takes the box away
    // with none.
    if (message.gone() || !message->clickedButton()) {
        markUnanswered();
        return false;
    }
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}
