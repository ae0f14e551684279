#pragma once

#include "controls.h"
#include "panel_view.h"
#include "players.h"

#include <array>
#include <string>

// Where the phones' side hears of what the rules wrote.
class PhoneViews
{
public:
    virtual ~PhoneViews() = default;
    virtual void roundPrepared() = 0;
    virtual void panelChanged(int player, const PanelView &view) = 0;
};

// The control operations passed on to the window's own, with what a phone
// shows derived from them: each panel's words (a running time is never
// passed on) and, while the result boxes show, each player's place.
class PhoneControls final : public Controls
{
public:
    PhoneControls(Controls &inner, PhoneViews &views);

    const PanelView &view(int player) const { return m_views[player]; }

    void setPanelColour(int player, PanelColour colour) override;
    void setUpperLine(int player, std::string_view text) override;
    void setLowerLine(int player, std::string_view text) override;
    void setPrepareCaption(std::string_view text) override;
    void setResultsButtonVisible(bool visible) override;
    std::string targetText() const override;
    void setTargetText(std::string_view text) override;
    void setResultBoxVisible(ResultBox box, bool visible) override;
    void setResultBoxText(ResultBox box, std::string_view text) override;
    std::string resultBoxText(ResultBox box) const override;
    void setBanner(std::string_view text) override;
    bool isTicked(Option option) const override;
    void enableTimer(Timer timer) override;
    void disableTimer(Timer timer) override;
    bool isTimerEnabled(Timer timer) const override;
    void refuseTarget(std::string_view message) override;

private:
    int placeOf(int player) const;
    void update(int player);
    void updateAll();

    Controls &m_inner;
    PhoneViews &m_phoneViews;
    std::array<std::string, kPlayerCount + 1> m_upper{};
    std::array<std::string, kPlayerCount + 1> m_lower{};
    std::array<std::string, 4> m_boxTexts{};
    bool m_placesShown = false;
    std::array<PanelView, kPlayerCount + 1> m_views{};
};
