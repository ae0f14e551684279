#pragma once

#include "game_events.h"
#include "sound_cue.h"

#include <QObject>

#include <array>

class QSoundEffect;

// The room's sound: follows the game's events and plays a tick at each step
// of the countdown, a chime at the common start and a fanfare when the results
// are shown, and nothing at a player's press. It sounds only while enabled
// (the room's screen is open), and not while muted. Lives on the game's
// thread, as the events do.
class RoomSound final : public QObject, public GameEvents
{
    Q_OBJECT

public:
    static constexpr int kDefaultVolume = 100;

    explicit RoomSound(QObject *parent = nullptr);
    ~RoomSound() override;

    bool isEnabled() const { return m_enabled; }
    bool isMuted() const { return m_muted; }
    // In percent of full loudness as the ear hears it (0 to 100).
    int volume() const { return m_volume; }

    // The cue's sound, for whoever checks what it does; none until the sound
    // is first turned on, so that a game that never sounds never opens the
    // audio system (nor warns that a computer has no audio output).
    const QSoundEffect *effect(SoundCue cue) const;

    void countdownStep(int secondsLeft) override;
    void commonStart(std::int64_t at) override;
    void resultsShown(const PerPlayer<int> &places) override;

public slots:
    // Turning it off or muting it silences what is sounding at once.
    void setEnabled(bool enabled);
    void setMuted(bool muted);
    void setVolume(int percent);

signals:
    void enabledChanged(bool enabled);
    void mutedChanged(bool muted);
    void volumeChanged(int percent);

private:
    void makeEffects();
    void play(SoundCue cue);
    void stopAll();

    std::array<QSoundEffect *, kSoundCues.size()> m_effects{};
    bool m_enabled = false;
    bool m_muted = false;
    int m_volume = kDefaultVolume;
};
