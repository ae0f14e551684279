#include "widget_controls.h"

#include "announcer.h"
#include "lower_lines.h"
#include "panel_colours.h"
#include "prepare_button.h"
#include "qt_text.h"
#include "target_edit.h"
#include "texts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// How many times a running clock's lower line is written (once a frame) for
// each time its label, which screen readers read, follows: about twice a second.
constexpr int kWritesPerAccessibleText = 25;

} // namespace

WidgetControls::WidgetControls(const FormWidgets &widgets, std::function<void()> beep)
    : m_widgets(widgets)
    , m_beep(std::move(beep))
{
    // The refusal note stays until the host edits the box or clicks Prepare
    // again. These come before the window's own connections, so a Prepare
    // that is refused again shows the note anew.
    QObject::connect(m_widgets.targetBox, &QLineEdit::textEdited, m_widgets.targetNote, &QWidget::hide);
    QObject::connect(m_widgets.prepareButton, &QAbstractButton::clicked, m_widgets.targetNote, &QWidget::hide);
}

void WidgetControls::setPanelColour(int player, PanelColour colour)
{
    const QPalette::ColorRole role = panel_colours::roleOf(colour);
    for (QWidget *part : m_widgets.panelParts(player))
        part->setBackgroundRole(role);
    m_widgets.lowerLineSurface->setLineBackground(player, role);
}

void WidgetControls::setUpperLine(int player, std::string_view text)
{
    m_widgets.upperLines[player]->setText(toQString(text));
}

void WidgetControls::setLowerLine(int player, std::string_view text)
{
    const QString line = toQString(text);
    m_widgets.lowerLineSurface->setText(player, line);
    // A running clock's time changes every frame, which no screen reader
    // needs to hear: its label follows at a low rate. Any other text, such
    // as a stop's, which comes after the upper line left the running word,
    // is its label's at once.
    static const QString running = toQString(texts::kRunning);
    int &writes = m_writesSinceAccessibleText[std::size_t(player)];
    if (m_widgets.upperLines[player]->text() != running || ++writes >= kWritesPerAccessibleText) {
        writes = 0;
        m_widgets.lowerLines[player]->setText(line);
    }
}

void WidgetControls::setPrepareCaption(std::string_view text)
{
    m_widgets.prepareButton->setText(toQString(text));
}

void WidgetControls::setResultsButtonVisible(bool visible)
{
    m_widgets.resultsButton->setVisible(visible);
}

std::string WidgetControls::targetText() const
{
    return m_widgets.targetBox->text().toStdString();
}

void WidgetControls::setTargetText(std::string_view text)
{
    m_widgets.targetBox->setText(toQString(text));
}

QLineEdit *WidgetControls::resultBox(ResultBox box) const
{
    return m_widgets.resultBoxes[static_cast<std::size_t>(box)];
}

void WidgetControls::setResultBoxVisible(ResultBox box, bool visible)
{
    resultBox(box)->setVisible(visible);
}

void WidgetControls::setResultBoxText(ResultBox box, std::string_view text)
{
    resultBox(box)->setText(toQString(text));
}

std::string WidgetControls::resultBoxText(ResultBox box) const
{
    return resultBox(box)->text().toStdString();
}

void WidgetControls::setBanner(std::string_view text)
{
    // The countdown and the common start are said as they show.
    m_widgets.banner->setText(toQString(text));
    if (!text.empty())
        m_widgets.announcer->announce(m_widgets.banner, m_widgets.banner->text());
}

bool WidgetControls::isTicked(Option option) const
{
    switch (option) {
    case Option::HideResults:
        return m_widgets.hideResults->isChecked();
    case Option::ColourPanels:
        return m_widgets.colourPanels->isChecked();
    case Option::RunningTime:
        return m_widgets.runningTime->isChecked();
    case Option::SimultaneousStart:
        return m_widgets.simultaneousStart->isChecked();
    }
    return false;
}

QTimer *WidgetControls::timer(Timer timer) const
{
    return timer == Timer::RunningTime ? m_widgets.runningTimer : m_widgets.countdownTimer;
}

void WidgetControls::enableTimer(Timer which)
{
    // Restarting an active timer would move its next tick.
    if (!timer(which)->isActive())
        timer(which)->start();
}

void WidgetControls::disableTimer(Timer which)
{
    timer(which)->stop();
}

bool WidgetControls::isTimerEnabled(Timer which) const
{
    return timer(which)->isActive();
}

void WidgetControls::refuseTarget(std::string_view message)
{
    // A note in the window, not a dialog: a dialog would take the focus from
    // the Prepare button and so change its caption.
    m_beep();
    QLabel *note = m_widgets.targetNote;
    note->setText(toQString(message));
    note->show();
    m_widgets.announcer->announce(note, note->text());
}

void WidgetControls::announce(std::string_view text)
{
    m_widgets.announcer->announce(m_widgets.prepareButton->window(), toQString(text));
}
