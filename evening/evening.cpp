/*
 * Ties the menu's actions, the game's events and the store to one set of standings. Recorded
 * results, a practice toggle, a take-back and a new evening alter the standings first and then
 * call changed(), which updates the actions, saves if there is a store and signals last. Preparing
 * a round only resets the practice mark and skips that step.
 */
#include "evening.h"

#include "evening_csv.h"
#include "evening_prompts.h"
#include "evening_texts.h"
#include "standings_window.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QSaveFile>

Evening::Evening(EveningPrompts &prompts, QObject *parent)
    : QObject(parent)
    , m_prompts(prompts)
    , m_practice(new QAction(evening_texts::kPractice, this))
    , m_takeBack(new QAction(evening_texts::kTakeBack, this))
    , m_newEvening(new QAction(evening_texts::kNewEvening, this))
    , m_export(new QAction(evening_texts::kExport, this))
    , m_showStandings(new QAction(evening_texts::kStandings, this))
{
    m_practice->setCheckable(true);
    connect(m_practice, &QAction::toggled, this, [this](bool practice) {
        // A toggle to the value the standings already have neither saves nor signals.
        if (practice == m_standings.practice())
            return;
        m_standings.setPractice(practice);
        changed();
    });
    connect(m_takeBack, &QAction::triggered, this, &Evening::takeBackLast);
    connect(m_newEvening, &QAction::triggered, this, &Evening::startNewEvening);
    connect(m_export, &QAction::triggered, this, &Evening::exportCsv);
    connect(m_showStandings, &QAction::triggered, this, &Evening::showStandings);
    m_takeBack->setEnabled(false);
    // A QMenu can only have a widget as parent, so the unique_ptr owns it; the actions in it
    // belong to this object.
    m_menu = std::make_unique<QMenu>(evening_texts::kMenu);
    m_menu->addActions(actions());
}

Evening::~Evening()
{
    // The window was made without a parent and reads this evening, so it has to go first. The
    // QPointer is null if it was never made, and deleting null does nothing.
    delete m_standingsWindow;
}

QList<QAction *> Evening::actions() const
{
    return {m_showStandings, m_practice, m_takeBack, m_newEvening, m_export};
}

QAction *Evening::menuAction() const
{
    return m_menu->menuAction();
}

void Evening::showStandings()
{
    if (!m_standingsWindow)
        m_standingsWindow = new StandingsWindow(*this);
    m_standingsWindow->show();
    m_standingsWindow->raise();
}

void Evening::keepIn(EveningStore store)
{
    EveningStore::Loaded loaded = store.load();
    if (const auto *refused = std::get_if<EveningStore::Refused>(&loaded)) {
        if (refused->keptAs.isEmpty()) {
            // Left where it is, the file must not be written over: this
            // evening stays in memory.
            m_prompts.tell(evening_texts::kRefusedUnmoved.arg(refused->reason, QDir::toNativeSeparators(store.path())));
            return;
        }
        m_prompts.tell(evening_texts::kRefused.arg(refused->reason, QDir::toNativeSeparators(refused->keptAs)));
    } else if (auto *rounds = std::get_if<std::vector<EveningRound>>(&loaded)) {
        // The evening goes on where it was (the program was closed, or
        // crashed); the host begins a new one from the menu.
        m_standings.restore(std::move(*rounds));
    }
    // Reached when there was no file, when a refused one was moved aside and when rounds were
    // restored. changed() then writes the file at once, even for an evening without rounds.
    m_store = std::move(store);
    changed();
}

void Evening::roundPrepared(RoundStart /*start*/)
{
    m_standings.roundEnded();
    // Blocked so that clearing the tick does not run the toggled handler, which could save and
    // signal.
    const QSignalBlocker blocker(m_practice);
    m_practice->setChecked(false);
}

void Evening::resultsRecorded(const RoundResults &results)
{
    EveningRound round{results.targetSec, false, {}};
    // Players are numbered from 1. One without a stop gets no entry in the round, rather than an
    // entry with place 0.
    for (int n = 1; n <= kPlayerCount; ++n)
        if (results.stopped[n])
            round.entries.push_back(
                RoundEntry{n, results.stopped[n]->elapsed, results.stopped[n]->difference, results.places[n]});
    m_standings.roundResults(std::move(round));
    changed();
}

void Evening::takeBackLast()
{
    const std::size_t rounds = m_standings.rounds().size();
    // With no rounds the host is not asked. The count doubles as the last round's number: after
    // three rounds the question names round 3.
    if (rounds == 0 || !m_prompts.ask(evening_texts::kAskTakeBack.arg(rounds)))
        return;
    m_standings.takeBackLast();
    changed();
}

void Evening::startNewEvening()
{
    const std::size_t rounds = m_standings.rounds().size();
    if (rounds > 0 && !m_prompts.ask(evening_texts::kAskNewEvening.arg(rounds)))
        return;
    // This comes before changed(), which saves the emptied evening under the same path.
    if (m_store)
        m_store->putAside(QStringLiteral("ended"));
    m_standings.newEvening();
    changed();
}

void Evening::exportCsv()
{
    const QString suggested
        = QStringLiteral("zunpoko-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    const QString path = m_prompts.saveFileName(suggested);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // No names are passed, so the name columns stay empty.
    const QByteArray csv = evening_csv::write(m_standings, {});
    // QSaveFile replaces the chosen file only in commit(), so a failed open or write leaves an
    // earlier export as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        m_prompts.tell(evening_texts::kExportFailed.arg(file.errorString()));
}

void Evening::changed()
{
    m_takeBack->setEnabled(!m_standings.rounds().empty());
    {
        const QSignalBlocker blocker(m_practice);
        m_practice->setChecked(m_standings.practice());
    }
    if (m_store) {
        const QString error = m_store->save(m_standings.rounds());
        // Told once, not at every round while the folder stays unwritable.
        if (!error.isEmpty() && error != m_lastSaveError)
            m_prompts.tell(evening_texts::kNotSaved.arg(error));
        // A successful save clears this, so an error that comes back later is told again.
        m_lastSaveError = error;
    }
    // Sent even when saving failed, since the standings in memory have changed all the same.
    emit standingsChanged();
}
