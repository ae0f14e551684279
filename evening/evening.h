#pragma once

#include "evening_store.h"
#include "game_events.h"
#include "standings.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class EveningPrompts;
class QAction;
class QMenu;
class StandingsWindow;

// The evening across rounds and runs of the program: each round's results
// go into the standings, which are written to the store after every change
// and go on at the next start; the host marks a round as practice,
// takes back the last round, starts a new evening and exports it as CSV,
// from the window's menu.
class Evening final : public QObject, public GameEvents
{
    Q_OBJECT

public:
    // The prompts outlive the evening, which is kept in memory alone until
    // it is given a store.
    explicit Evening(EveningPrompts &prompts, QObject *parent = nullptr);
    ~Evening() override;

    // Keeps the evening in the store from now on, going on with the evening
    // it kept; before the first round.
    void keepIn(EveningStore store);

    const Standings &standings() const { return m_standings; }
    // The menu's actions, in order, and a menu of them for the window's.
    QList<QAction *> actions() const;
    QAction *menuAction() const;

    void roundPrepared(RoundStart start) override;
    void resultsRecorded(const RoundResults &results) override;

    void takeBackLast();
    void startNewEvening();
    void exportCsv();
    void showStandings();

signals:
    void standingsChanged();

private:
    void changed();

    std::optional<EveningStore> m_store; // none, or one holding a file that must not be written over
    EveningPrompts &m_prompts;
    Standings m_standings;
    QString m_lastSaveError;
    QAction *m_practice = nullptr;
    QAction *m_takeBack = nullptr;
    QAction *m_newEvening = nullptr;
    QAction *m_export = nullptr;
    QAction *m_showStandings = nullptr;
    QPointer<StandingsWindow> m_standingsWindow;
    std::unique_ptr<QMenu> m_menu;
};
