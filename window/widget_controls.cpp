#include "widget_controls.h"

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
#include <QToolTip>

namespace {

// How many times a running clock's lower line is written (once a frame) for
// each time its label, which screen readers read, follows: about twice a second.
constexpr int kWritesPerAccessibleText = 25;

} // namespace

WidgetControls::WidgetControls(const FormWidgets &widgets, std::function<void()> beep)
    : m_widgets(widgets)
    , m_beep(std::move(beep))
{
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
    m_widgets.banner->setText(toQString(text));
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

void WidgetControls::enableTimer(Timer timer)
{
    if (timer == Timer::RunningTime)
        m_runningTimeEnabled = true;
    else if (!m_widgets.countdownTimer->isActive())
        m_widgets.countdownTimer->start();
}

void WidgetControls::disableTimer(Timer timer)
{
    if (timer == Timer::RunningTime) {
        m_runningTimeEnabled = false;
        m_widgets.runningTimer->stop();
    } else {
        m_widgets.countdownTimer->stop();
    }
}

bool WidgetControls::isTimerEnabled(Timer timer) const
{
    return timer == Timer::RunningTime ? m_runningTimeEnabled : m_widgets.countdownTimer->isActive();
}

void WidgetControls::refuseTarget(std::string_view message)
{
    // A tip beside the box, not a dialog: a dialog would take the focus from
    // the Prepare button and so change its caption.
    m_beep();
    QLineEdit *box = m_widgets.targetBox;
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), toQString(message), box);
}
