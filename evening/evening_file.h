#pragma once

#include "standings.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

// The evening as it is kept on disk: JSON, named and versioned, so that a
// file of another kind or version is told apart from a damaged one and never
// read as an evening.
namespace evening_file {

inline constexpr int kVersion = 1;

QByteArray encode(const std::vector<EveningRound> &rounds);

// Why a file is not an evening this program can read, in the host's words.
struct Refusal
{
    QString reason;
};

std::variant<std::vector<EveningRound>, Refusal> decode(const QByteArray &bytes);

} // namespace evening_file
