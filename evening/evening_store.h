#pragma once

#include "standings.h"

#include <QString>

#include <variant>
#include <vector>

// Where the evening is kept between runs of the program: one file in a
// folder (the user's data folder in the program), replaced atomically after
// every change, so that a crash or a power cut mid-write leaves the last
// whole evening, never a part of one. A file that cannot be read as an
// evening is moved aside, never overwritten.
class EveningStore
{
public:
    explicit EveningStore(QString folder);
    // The user's data folder for the program (QStandardPaths' AppDataLocation).
    static QString defaultFolder();

    QString path() const;

    struct Nothing
    {
    };
    // The file was refused, and moved aside to keptAs.
    struct Refused
    {
        QString reason;
        QString keptAs;
    };
    using Loaded = std::variant<Nothing, std::vector<EveningRound>, Refused>;
    Loaded load() const;

    // Empty when the evening was written; otherwise why not.
    QString save(const std::vector<EveningRound> &rounds) const;
    // Moves the kept evening aside (the host began a new one instead):
    // where it went, or empty when there was none or it could not be moved.
    QString putAside(const QString &why) const;

private:
    QString m_folder;
};
