/*
 * Shows the standings as a read-only table in a window of its own. The table is filled once on
 * construction and again at each standingsChanged, always from the evening itself, so no scores
 * are kept here that could go stale.
 */
#include "standings_window.h"

#include "evening.h"
#include "evening_texts.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The header labels and the cells in refresh() follow this order, so a new column has to be added
// in all three places, before ColumnCount.
enum Column { Place, Letter, Points, Rounds, LastRound, ColumnCount };

} // namespace

StandingsWindow::StandingsWindow(const Evening &evening, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_evening(evening)
    , m_table(new QTableWidget(0, ColumnCount, this))
{
    setWindowTitle(evening_texts::kStandingsTitle);
    m_table->setHorizontalHeaderLabels({evening_texts::kPlace, evening_texts::kLetter, evening_texts::kPoints,
                                        evening_texts::kRounds, evening_texts::kLastRound});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    connect(&evening, &Evening::standingsChanged, this, &StandingsWindow::refresh);
    refresh();
}

void StandingsWindow::refresh()
{
    const Standings &standings = m_evening.standings();
    // Places start at 0, so a player without an entry in the last round gets a blank cell.
    PerPlayer<int> lastPlaces{};
    if (!standings.rounds().empty())
        for (const RoundEntry &entry : standings.rounds().back().entries)
            lastPlaces[entry.player] = entry.place;
    const std::vector<StandingsRow> rows = standings.table();
    // Also drops surplus rows when the table has become shorter.
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const StandingsRow &row = rows[static_cast<std::size_t>(r)];
        const QStringList cells{QString::number(row.place), QString(QLatin1Char(letterOf(row.player))),
                                QString::number(row.points), QString::number(row.rounds),
                                lastPlaces[row.player] > 0 ? QString::number(lastPlaces[row.player]) : QString()};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == Letter ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            m_table->setItem(r, c, item);
        }
    }
}
