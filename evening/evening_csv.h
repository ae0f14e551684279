#pragma once

#include "players.h"
#include "standings.h"

#include <QByteArray>
#include <QString>

// The evening as a spreadsheet opens it: UTF-8 with a byte-order mark (so
// that Excel set to Japanese reads it as UTF-8), fields quoted where they
// must be, lines ended by CRLF. One row per player per round, then the
// standings.
namespace evening_csv {

// names: each player's name, empty for none.
QByteArray write(const Standings &standings, const PerPlayer<QString> &names);

} // namespace evening_csv
