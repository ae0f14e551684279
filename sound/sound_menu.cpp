/*
 * Builds a checkable menu that steers a RoomSound and mirrors it. Signals run both ways: a toggled
 * or chosen action calls the sound's setter, and the sound's change signals set the ticks. The
 * circle ends because the setters and setChecked() do nothing when the value is already there.
 */
#include "sound_menu.h"

#include "room_sound.h"
#include "sound_texts.h"

#include <QActionGroup>

SoundMenu::SoundMenu(RoomSound &sound, QWidget *parent)
    : QMenu(sound_texts::kMenu, parent)
    , m_play(addAction(sound_texts::kPlay))
    , m_mute(addAction(sound_texts::kMute))
{
    menuAction()->setObjectName(QStringLiteral("roomSound"));
    m_play->setObjectName(QStringLiteral("roomSoundPlay"));
    m_play->setCheckable(true);
    // Set before the connections, so that taking over the sound's state does not call back into
    // it.
    m_play->setChecked(sound.isEnabled());
    connect(m_play, &QAction::toggled, &sound, &RoomSound::setEnabled);
    connect(&sound, &RoomSound::enabledChanged, m_play, &QAction::setChecked);

    m_mute->setObjectName(QStringLiteral("roomSoundMute"));
    m_mute->setCheckable(true);
    m_mute->setChecked(sound.isMuted());
    connect(m_mute, &QAction::toggled, &sound, &RoomSound::setMuted);
    connect(&sound, &RoomSound::mutedChanged, m_mute, &QAction::setChecked);

    addSeparator();
    // Optional: a volume between the steps shows none of them.
    auto *volumes = new QActionGroup(this);
    volumes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (std::size_t i = 0; i < kVolumeSteps.size(); ++i) {
        const int percent = kVolumeSteps[i];
        QAction *step = addAction(sound_texts::kVolume.arg(percent));
        step->setObjectName(QStringLiteral("roomSoundVolume%1").arg(percent));
        step->setCheckable(true);
        step->setChecked(sound.volume() == percent);
        step->setActionGroup(volumes);
        // triggered comes from the host's choice and not from setChecked(), so the ticks set by
        // the volumeChanged handler below never set the volume again.
        connect(step, &QAction::triggered, &sound, [&sound, percent] { sound.setVolume(percent); });
        m_volumes[i] = step;
    }
    connect(&sound, &RoomSound::volumeChanged, this, [this](int percent) {
        for (std::size_t i = 0; i < kVolumeSteps.size(); ++i)
            m_volumes[i]->setChecked(kVolumeSteps[i] == percent);
    });
}

QAction *SoundMenu::volumeAction(int percent) const
{
    for (std::size_t i = 0; i < kVolumeSteps.size(); ++i) {
        if (kVolumeSteps[i] == percent)
            return m_volumes[i];
    }
    // A percent between the steps, such as 60, has no action.
    return nullptr;
}
