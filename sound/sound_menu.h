#pragma once

#include <QMenu>

#include <array>

class QAction;
class RoomSound;

// The host's controls of the room's sound, as a submenu for the window's
// menu: whether it sounds, mute, and the volume in four steps. Each follows
// the sound's own state, whoever changes it.
class SoundMenu final : public QMenu
{
    Q_OBJECT

public:
    static constexpr std::array kVolumeSteps{100, 75, 50, 25};

    explicit SoundMenu(RoomSound &sound, QWidget *parent = nullptr);

    // Turns the sound on and off; stands in until something else (the room's
    // screen) does that.
    QAction *playAction() const { return m_play; }
    QAction *muteAction() const { return m_mute; }
    QAction *volumeAction(int percent) const;

private:
    QAction *m_play;
    QAction *m_mute;
    std::array<QAction *, kVolumeSteps.size()> m_volumes{};
};
