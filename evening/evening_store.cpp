/*
 * Reads, replaces and renames the one evening file in a folder. Loading a file that turns out too
 * large or unreadable as an evening also renames it through putAside, which frees the path for the
 * next save. The object remembers only the folder, so each call looks at the disk anew.
 */
#include "evening_store.h"

#include "evening_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("evening.json");

} // namespace

EveningStore::EveningStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString EveningStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString EveningStore::path() const
{
    return QDir(m_folder).filePath(kFileName);
}

EveningStore::Loaded EveningStore::load() const
{
    QFile file(path());
    if (!file.exists())
        return Nothing{};
    if (!file.open(QIODevice::ReadOnly))
        return Refused{file.errorString(), QString()};
    // An evening is a few hundred bytes a round; anything far larger is no evening.
    constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    if (file.size() > kMaxBytes) {
        // Closed before the rename, because Windows does not rename a file that is held open like
        // this.
        file.close();
        return Refused{QStringLiteral("大きすぎます"), putAside(QStringLiteral("refused"))};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    auto decoded = evening_file::decode(bytes);
    if (auto *refusal = std::get_if<evening_file::Refusal>(&decoded))
        return Refused{refusal->reason, putAside(QStringLiteral("refused"))};
    return std::get<std::vector<EveningRound>>(std::move(decoded));
}

QString EveningStore::save(const std::vector<EveningRound> &rounds) const
{
    // Also succeeds when the folder is already there, so the first save creates it and later ones
    // pass through.
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(m_folder));
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = evening_file::encode(rounds);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString EveningStore::putAside(const QString &why) const
{
    if (!QFile::exists(path()))
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder(m_folder);
    // The stamp is exact only to the second, so a name already taken gets -1, then -2, up to -999:
    // evening-<stamp>-ended.json is followed by evening-<stamp>-ended-1.json. After that the file
    // stays where it is.
    for (int n = 0; n < 1000; ++n) {
        const QString name
            = QStringLiteral("evening-%1-%2%3.json").arg(stamp, why, n == 0 ? QString() : QStringLiteral("-%1").arg(n));
        const QString aside = folder.filePath(name);
        if (QFile::exists(aside))
            continue;
        return QFile::rename(path(), aside) ? aside : QString();
    }
    return QString();
}
