/*
 * Passes each control call on to the inner controls and derives from the panel lines and result
 * boxes what each phone should show. The setters store their text and then rebuild the affected
 * views, and PhoneViews hears of a panel only when its view differs from the last one sent.
 */
#include "phone_controls.h"

#include "texts.h"

#include <sstream>

PhoneControls::PhoneControls(Controls &inner, PhoneViews &views)
    : m_inner(inner)
    , m_phoneViews(views)
{
}

void PhoneControls::setPanelColour(int player, PanelColour colour)
{
    m_inner.setPanelColour(player, colour);
}

void PhoneControls::setUpperLine(int player, std::string_view text)
{
    m_inner.setUpperLine(player, text);
    // A player out of range still reaches the inner controls, but has no slot in the arrays here.
    if (player < 1 || player > kPlayerCount)
        return;
    m_upper[player] = text;
    update(player);
}

void PhoneControls::setLowerLine(int player, std::string_view text)
{
    m_inner.setLowerLine(player, text);
    if (player < 1 || player > kPlayerCount)
        return;
    m_lower[player] = text;
    update(player);
}

void PhoneControls::setPrepareCaption(std::string_view text)
{
    m_inner.setPrepareCaption(text);
    // Every Prepare that goes ahead writes this caption first.
    if (text == texts::kReady)
        m_phoneViews.roundPrepared();
}

void PhoneControls::setResultsButtonVisible(bool visible)
{
    m_inner.setResultsButtonVisible(visible);
}

std::string PhoneControls::targetText() const
{
    return m_inner.targetText();
}

void PhoneControls::setTargetText(std::string_view text)
{
    m_inner.setTargetText(text);
}

void PhoneControls::setResultBoxVisible(ResultBox box, bool visible)
{
    m_inner.setResultBoxVisible(box, visible);
    // The first box's visibility stands for all four: places appear and vanish with it.
    if (box == ResultBox::First && visible != m_placesShown) {
        m_placesShown = visible;
        updateAll();
    }
}

void PhoneControls::setResultBoxText(ResultBox box, std::string_view text)
{
    m_inner.setResultBoxText(box, text);
    // The box's value is the index, so it must stay within 0 to 3.
    m_boxTexts[static_cast<std::size_t>(box)] = text;
    // Text set while the boxes are hidden is only stored; showing the first box then updates
    // everyone.
    if (m_placesShown)
        updateAll();
}

std::string PhoneControls::resultBoxText(ResultBox box) const
{
    return m_inner.resultBoxText(box);
}

void PhoneControls::setBanner(std::string_view text)
{
    m_inner.setBanner(text);
}

bool PhoneControls::isTicked(Option option) const
{
    return m_inner.isTicked(option);
}

void PhoneControls::enableTimer(Timer timer)
{
    m_inner.enableTimer(timer);
}

void PhoneControls::disableTimer(Timer timer)
{
    m_inner.disableTimer(timer);
}

bool PhoneControls::isTimerEnabled(Timer timer) const
{
    return m_inner.isTimerEnabled(timer);
}

void PhoneControls::refuseTarget(std::string_view message)
{
    m_inner.refuseTarget(message);
}

// With boxes "C", "A", "B" and "E D", C is 1, E is 4, D is 5 and a letter found nowhere is 0. The
// first three must match whole; the last is split at whitespace.
int PhoneControls::placeOf(int player) const
{
    const std::string letter(1, letterOf(player));
    for (std::size_t box = 0; box < 3; ++box) {
        if (m_boxTexts[box] == letter)
            return static_cast<int>(box) + 1;
    }
    std::istringstream rest(m_boxTexts[3]);
    int place = 4;
    for (std::string word; rest >> word; ++place) {
        if (word == letter)
            return place;
    }
    return 0;
}

void PhoneControls::update(int player)
{
    PanelView view;
    view.upper = m_upper[player];
    // While the clock runs, the lower line counts: a phone never shows that.
    if (m_upper[player] != texts::kRunning)
        view.lower = m_lower[player];
    view.place = m_placesShown ? placeOf(player) : 0;
    // A running clock's changes to the lower line end here, since they leave the view as it was.
    if (view == m_views[player])
        return;
    // Stored before the call, so view() already gives the new panel to a listener that asks.
    m_views[player] = view;
    m_phoneViews.panelChanged(player, view);
}

void PhoneControls::updateAll()
{
    for (int n = 1; n <= kPlayerCount; ++n)
        update(n);
}
