/*
 * Turns the game's events into one sound at a time. An event method names a cue, and play() drops
 * it unless the sound is enabled and unmuted. The effects are made at the first setEnabled(true)
 * and kept from then on, so turning the sound off and on again loads nothing anew. The setters
 * store the new state, act on the effects and emit last; a call that changes nothing emits
 * nothing.
 */
#include "room_sound.h"

#include <QAudio>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>

namespace {

QUrl sourceOf(SoundCue cue)
{
    switch (cue) {
    case SoundCue::Tick:
        return QUrl(QStringLiteral("qrc:/sounds/tick.wav"));
    case SoundCue::Start:
        return QUrl(QStringLiteral("qrc:/sounds/start.wav"));
    case SoundCue::Fanfare:
        return QUrl(QStringLiteral("qrc:/sounds/fanfare.wav"));
    }
    return {};
}

// The enumerators count from 0, so Tick is 0 and Fanfare is 2. A cue added to the enum but not to
// kSoundCues would lead past the end of m_effects.
std::size_t indexOf(SoundCue cue)
{
    return static_cast<std::size_t>(cue);
}

// The effects take a linear gain; steps of the menu are steps to the ear.
float linearVolume(int percent)
{
    return QAudio::convertVolume(static_cast<float>(percent) / 100, QAudio::LogarithmicVolumeScale,
                                 QAudio::LinearVolumeScale);
}

} // namespace

RoomSound::RoomSound(QObject *parent)
    : QObject(parent)
{
}

RoomSound::~RoomSound() = default;

const QSoundEffect *RoomSound::effect(SoundCue cue) const
{
    return m_effects[indexOf(cue)];
}

void RoomSound::makeEffects()
{
    // The loop below fills the whole array in one go, so the first slot speaks for the rest.
    if (m_effects.front())
        return;
    for (const SoundCue cue : kSoundCues) {
        // Loaded now, a countdown's seconds at least before the first cue.
        auto *effect = new QSoundEffect(this);
        effect->setSource(sourceOf(cue));
        effect->setVolume(linearVolume(m_volume));
        m_effects[indexOf(cue)] = effect;
    }
}

void RoomSound::countdownStep(int /*secondsLeft*/)
{
    play(SoundCue::Tick);
}

void RoomSound::commonStart(std::int64_t /*at*/)
{
    play(SoundCue::Start);
}

void RoomSound::resultsShown(const PerPlayer<int> & /*places*/)
{
    play(SoundCue::Fanfare);
}

void RoomSound::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        makeEffects();
    else
        stopAll();
    emit enabledChanged(enabled);
}

void RoomSound::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    if (muted)
        stopAll();
    emit mutedChanged(muted);
}

void RoomSound::setVolume(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_volume)
        return;
    // Kept even while no effects exist; makeEffects() applies it later.
    m_volume = percent;
    for (QSoundEffect *effect : m_effects) {
        if (effect)
            effect->setVolume(linearVolume(percent));
    }
    emit volumeChanged(percent);
}

void RoomSound::play(SoundCue cue)
{
    if (!m_enabled || m_muted)
        return;
    // A cue cuts off whatever still sounds: the countdown's last tick gives way to the start.
    stopAll();
    // Not null here: m_enabled turns true in setEnabled() alone, which then makes the effects.
    m_effects[indexOf(cue)]->play();
}

void RoomSound::stopAll()
{
    for (QSoundEffect *effect : m_effects) {
        if (effect)
            effect->stop();
    }
}
