#include "ViewSettings.h"

#include "ComputerId.h"
#include "Connection.h"
#include "DBMemo.h"
#include "Field.h"
#include "FontColorDialog.h"
#include "FontSettings.h"
#include "MemoGroups.h"
#include "Schema.h"
#include "TableView.h"
#include "WindowPlacement.h"
#include "WindowPlaces.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <climits>

void ViewSettings::restore()
{
    TableView& s = *m_settings;
    // A damaged row may hold any number: values beyond the range are taken as its end, and the
    // window's place and size are bounded so that the rectangle's edges still fit in an int.
    const auto number = [&](const QString& field, qint64 limit = INT_MAX) {
        return int(std::clamp<qint64>(s.fieldByName(field).asInteger(), -limit - 1, limit));
    };
    const auto bounded = [](qint64 value) {
        return int(std::clamp<qint64>(value, -qint64(QWIDGETSIZE_MAX) - 1, QWIDGETSIZE_MAX));
    };
    // This computer's own place; a computer without one starts from the settings row's, fitted
    // to its screens as a first start is.
    if (const std::optional<WindowPlaces::Place> own =
            WindowPlaces::read(m_settings->connection().database(), ComputerId::get()))
        m_controls.placement->restore(
            QRect(bounded(own->left), bounded(own->top), bounded(own->width), bounded(own->height)));
    else
        m_controls.placement->restore(QRect(
            number(Schema::settingsLeft, QWIDGETSIZE_MAX), number(Schema::settingsTop, QWIDGETSIZE_MAX),
            number(Schema::settingsWidth, QWIDGETSIZE_MAX), number(Schema::settingsHeight, QWIDGETSIZE_MAX)));
    m_controls.days->setValue(number(Schema::settingsDay));
    // A check box set to another value runs its click handler, as a user's click would.
    if (m_controls.wrap->isChecked() != s.fieldByName(Schema::settingsWrap).asBoolean()) {
        m_controls.wrap->toggle();
        wrapClicked();
    }
    if (m_controls.onTop->isChecked() != s.fieldByName(Schema::settingsOnTop).asBoolean()) {
        m_controls.onTop->toggle();
        onTopClicked();
    }
    FontSettings::read(s).applyTo(m_controls.editor);
    m_memos->setSort(s.fieldByName(Schema::settingsSort).asString());
}

void ViewSettings::save()
{
    m_memos->checkOpen();
    TableView& s = *m_settings;
    s.edit();
    s.fieldByName(Schema::settingsSort).setAsString(m_memos->sort());
    s.fieldByName(Schema::settingsRow).setAsInteger(m_memos->recNo() - 1);
    // The outer rectangle; a maximised window stores the rectangle it covers.
    const QRect frame = m_controls.placement->frame();
    s.fieldByName(Schema::settingsLeft).setAsInteger(frame.left());
    s.fieldByName(Schema::settingsTop).setAsInteger(frame.top());
    s.fieldByName(Schema::settingsWidth).setAsInteger(frame.width());
    s.fieldByName(Schema::settingsHeight).setAsInteger(frame.height());
    // An emptied spinner counts as 0 here as it does when adding a memo.
    s.fieldByName(Schema::settingsDay).setAsInteger(MemoGroups::dayOffset(m_controls.days));
    // The settings row keeps the place last saved on any computer; each computer's own is kept
    // beside it, written first: when that fails the row stays pending, to be saved again.
    WindowPlaces::write(m_settings->connection().database(),
                        {ComputerId::get(), frame.left(), frame.top(), frame.width(), frame.height(), {}},
                        QDateTime::currentDateTimeUtc());
    s.post();
}

void ViewSettings::chooseFont(QWidget* parent)
{
    const FontSettings current = FontSettings::read(*m_settings);
    FontColorDialog dialog(m_controls.editor->font(), m_controls.editor->palette().color(QPalette::Text),
                           parent);
    if (dialog.exec() != QDialog::Accepted || (!dialog.fontChanged() && !dialog.colorChanged()))
        return;
    // Only what the user changed is taken: the stored face, size and styles stay as they are
    // when only the colour changed, and the stored colour when only the font changed.
    FontSettings next = dialog.fontChanged() ? current.chosen(dialog.selectedFont()) : current;
    if (dialog.fontChanged())
        m_controls.editor->setFont(dialog.selectedFont());
    if (dialog.colorChanged()) {
        next.color = FontSettings::colorValue(dialog.selectedColor());
        next.applyColorTo(m_controls.editor);
    }
    m_settings->edit();
    next.write(*m_settings);
    m_settings->post();
}

void ViewSettings::wrapClicked()
{
    const bool wrap = m_controls.wrap->isChecked();
    m_controls.editor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_controls.editor->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_settings->edit();
    m_settings->fieldByName(Schema::settingsWrap).setAsBoolean(wrap);
    m_settings->post();
}

void ViewSettings::onTopClicked()
{
    const bool onTop = m_controls.onTop->isChecked();
    m_controls.placement->setStaysOnTop(onTop);
    m_settings->edit();
    m_settings->fieldByName(Schema::settingsOnTop).setAsBoolean(onTop);
    m_settings->post();
}
