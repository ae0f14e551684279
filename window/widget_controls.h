#pragma once

#include "controls.h"
#include "form_widgets.h"

#include <array>
#include <functional>

// The control operations on the window's real widgets. Each timer is enabled
// exactly while its QTimer is active.
class WidgetControls final : public Controls
{
public:
    WidgetControls(const FormWidgets &widgets, std::function<void()> beep);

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
    void announce(std::string_view text) override;

private:
    QLineEdit *resultBox(ResultBox box) const;
    QTimer *timer(Timer timer) const;

    FormWidgets m_widgets;
    std::function<void()> m_beep;
    // Per player, the lower line's writes since its label last took its text.
    PerPlayer<int> m_writesSinceAccessibleText{};
};
