#pragma once

#include <QWidget>

class Evening;
class QTableWidget;

// The evening's standings for the host: each player's place, points and
// rounds, and the place in the last round; follows every change.
class StandingsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit StandingsWindow(const Evening &evening, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    void refresh();

    const Evening &m_evening;
    QTableWidget *m_table;
};
