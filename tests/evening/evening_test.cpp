/*
 * Checks how an evening's rounds are kept: the encoded bytes, the store's files on disk and the
 * CSV export. Most tests start from the same sample, anEvening(), send it through the code and
 * compare the result with a fresh copy. The store tests use a temporary folder and also cover a
 * damaged file, repeated putting aside and, on Unix, a process killed while saving. The CSV test
 * lets Python's csv module do the reading, so the quoting is judged by a separate parser.
 */
#include "evening_csv.h"
#include "evening_file.h"
#include "evening_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(Q_OS_UNIX)
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

#include <chrono>
#include <thread>

namespace {

// Turns the letter into the player's number: 'A' is 1, 'B' is 2, 'Z' is 26. Place 0 means no
// place; the CSV test expects an empty column and no points for it.
RoundEntry entry(char letter, const char *elapsed, const char *difference, int place)
{
    return RoundEntry{letter - 'A' + 1, elapsed, difference, place};
}

// Four rounds chosen for their edges: a player without a place, a practice round, the largest
// 32-bit target and a round nobody played. In the third, the difference is 2147483647 - 3600000 =
// 2143883647. The kill test counts on there being four rounds, and the CSV test on these exact
// figures.
std::vector<EveningRound> anEvening()
{
    return {
        EveningRound{30,
                     false,
                     {entry('B', "30.016", "0.016", 1), entry('D', "29.500", "0.500", 2),
                      entry('A', "31.200", "1.200", 3), entry('Z', "75.000", "45.000", 0)}},
        EveningRound{10, true, {entry('A', "10.001", "0.001", 1)}},
        EveningRound{2147483647, false, {entry('C', "3600000.000", "2143883647.000", 1)}},
        EveningRound{0, false, {}},
    };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it. The file is closed, and so
// written out, when the helper returns.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(EveningFileTest, AnEveningReadsBackAsItWas)
{
    const auto decoded = evening_file::decode(evening_file::encode(anEvening()));
    ASSERT_TRUE(std::holds_alternative<std::vector<EveningRound>>(decoded));
    EXPECT_EQ(std::get<std::vector<EveningRound>>(decoded), anEvening());
}

TEST(EveningFileTest, WhatIsNoEveningIsRefused)
{
    const QByteArray good = evening_file::encode(anEvening());
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray bytes = good;
        // Guards the cases themselves: if the encoder's spelling changed, the replacement would do
        // nothing and the case would decode a good evening.
        EXPECT_TRUE(bytes.contains(from)) << from;
        return bytes.replace(from, to);
    };
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"cut off mid-write", good.left(good.size() / 2)},
        {"not an object", QByteArrayLiteral("[1, 2]")},
        {"another program's", replaced("zunpoko-evening", "something-else")},
        {"another version", replaced("\"version\": 1", "\"version\": 2")},
        {"a version as text", replaced("\"version\": 1", "\"version\": \"1\"")},
        {"no letter", replaced("\"player\": \"B\"", "\"player\": \"b\"")},
        {"a player twice in a round", replaced("\"player\": \"D\"", "\"player\": \"B\"")},
        {"a time that was never shown", replaced("\"30.016\"", "\"30.0160\"")},
        {"a negative time", replaced("\"0.016\"", "\"-0.016\"")},
        {"a place beyond the players", replaced("\"place\": 3", "\"place\": 27")},
        {"a fractional place", replaced("\"place\": 3", "\"place\": 2.5")},
        {"a target beyond 32 bits", replaced("2147483647", "2147483648")},
        {"practice as a number", replaced("\"practice\": true", "\"practice\": 1")},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_TRUE(std::holds_alternative<evening_file::Refusal>(evening_file::decode(bytes))) << name;
}

class EveningStoreTest : public testing::Test
{
protected:
    // Declared before m_store, whose path is built from it. The folders below it do not exist yet,
    // so the first save has to make them.
    QTemporaryDir m_dir;
    EveningStore m_store{m_dir.path() + QStringLiteral("/not/yet/there")};
};

TEST_F(EveningStoreTest, NothingKeptThenWhatWasSaved)
{
    EXPECT_TRUE(std::holds_alternative<EveningStore::Nothing>(m_store.load()));
    // An empty string from save() means success; otherwise it carries a message, which the failed
    // assertion prints.
    ASSERT_EQ(m_store.save(anEvening()), QString());
    const auto loaded = m_store.load();
    ASSERT_TRUE(std::holds_alternative<std::vector<EveningRound>>(loaded));
    EXPECT_EQ(std::get<std::vector<EveningRound>>(loaded), anEvening());
}

TEST_F(EveningStoreTest, ADamagedFileIsRefusedAndKeptAside)
{
    ASSERT_EQ(m_store.save(anEvening()), QString());
    // Cut to the first 40 bytes, which is no complete JSON, as after a write that broke off.
    const QByteArray damaged = readAll(m_store.path()).left(40);
    writeAll(m_store.path(), damaged);

    // Loading does more than read here: it refuses the file and keeps its bytes under the name in
    // keptAs.
    const auto loaded = m_store.load();
    ASSERT_TRUE(std::holds_alternative<EveningStore::Refused>(loaded));
    const auto &refused = std::get<EveningStore::Refused>(loaded);
    EXPECT_FALSE(refused.reason.isEmpty());
    ASSERT_FALSE(refused.keptAs.isEmpty());
    EXPECT_EQ(readAll(refused.keptAs), damaged);
    // The next evening is written beside it, and the kept file stays as it was.
    ASSERT_EQ(m_store.save({}), QString());
    EXPECT_EQ(readAll(refused.keptAs), damaged);
    // The evening saved just above has no rounds, yet it loads as an empty list and not as
    // Nothing.
    EXPECT_TRUE(std::holds_alternative<std::vector<EveningRound>>(m_store.load()));
}

TEST_F(EveningStoreTest, PutAsideKeepsEveryEvening)
{
    // With no evening saved there is nothing to put aside, and the returned name is empty.
    EXPECT_EQ(m_store.putAside(QStringLiteral("ended")), QString());
    QStringList kept;
    for (int n = 0; n < 3; ++n) {
        // Three evenings put aside under the same label in quick succession; each needs a name of
        // its own or one would replace another.
        ASSERT_EQ(m_store.save({EveningRound{n, false, {}}}), QString());
        kept.append(m_store.putAside(QStringLiteral("ended")));
        ASSERT_FALSE(kept.back().isEmpty());
    }
    // Returns how many entries it removed, so 0 means that the three names differ.
    EXPECT_EQ(kept.removeDuplicates(), 0);
    EXPECT_TRUE(std::holds_alternative<EveningStore::Nothing>(m_store.load()));
}

#if defined(Q_OS_UNIX)
// A program killed at any moment while it writes leaves a whole evening:
// the last one written, or the one before.
TEST_F(EveningStoreTest, AKillMidWriteLosesNothing)
{
    ASSERT_EQ(m_store.save(anEvening()), QString());
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<EveningRound> rounds = anEvening();
            for (;;) {
                // The list grows with each save, so the writes get longer and a kill is more
                // likely to land inside one. Rounds are only appended, which leaves the first four
                // as they were. The child leaves by _exit() or by the signal, so it never runs the
                // fixture's cleanup, which would delete the folder under the parent.
                rounds.push_back(rounds.front());
                if (!m_store.save(rounds).isEmpty())
                    _exit(1);
            }
        }
        // From 5 ms at the first attempt to 5 + 19 * 3 = 62 ms at the last, to hit different
        // moments of the saving.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt * 3));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes while the file is loaded,
        // and leaves no zombie behind.
        waitpid(child, &status, 0);
        const auto loaded = m_store.load();
        ASSERT_TRUE(std::holds_alternative<std::vector<EveningRound>>(loaded)) << "attempt " << attempt;
        const auto &rounds = std::get<std::vector<EveningRound>>(loaded);
        // Must hold before the line below may take begin() + 4.
        ASSERT_GE(rounds.size(), anEvening().size());
        EXPECT_EQ(std::vector<EveningRound>(rounds.begin(), rounds.begin() + 4), anEvening());
    }
}
#endif

TEST(EveningCsvTest, ASpreadsheetReadsTheSameFigures)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 to read the CSV with";
    Standings standings;
    standings.restore(anEvening());
    PerPlayer<QString> names{};
    // A comma, quotes and, in the next name, a line break: the characters that force a CSV field
    // to be quoted.
    names[1] = QStringLiteral("山田, \"やま\"");
    names[2] = QStringLiteral("改\n行");
    const QByteArray csv = evening_csv::write(standings, names);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));

    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QStringLiteral("import csv, io, sys\n"
                                                               "text = sys.stdin.buffer.read().decode('utf-8-sig')\n"
                                                               "for row in csv.reader(io.StringIO(text, newline='')):\n"
                                                               "    print('|'.join(row).replace('\\n', '\\\\n'))\n")});
    ASSERT_TRUE(reader.waitForStarted());
    reader.write(csv);
    // The script reads its input to the end, so without this it would wait forever for more.
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished());
    const QStringList rows = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    // Places 1, 2 and 3 earn 10, 8 and 6 points. The practice round gives A neither points nor a
    // counted round, so A's total stays 6 from one round. B and C share rank 1 with 10 points, and
    // D follows as 3. The last empty string comes from splitting after the final newline.
    const QStringList expected{
        QStringLiteral("回|目標秒|練習|文字|名前|経過時間|差|順位|得点"),
        QStringLiteral("1|30||B|改\\n行|30.016|0.016|1|10"),
        QStringLiteral("1|30||D||29.500|0.500|2|8"),
        QStringLiteral("1|30||A|山田, \"やま\"|31.200|1.200|3|6"),
        QStringLiteral("1|30||Z||75.000|45.000||0"),
        QStringLiteral("2|10|練習|A|山田, \"やま\"|10.001|0.001|1|0"),
        QStringLiteral("3|2147483647||C||3600000.000|2143883647.000|1|10"),
        QString(),
        QStringLiteral("総合順位|文字|名前|得点|回数"),
        QStringLiteral("1|B|改\\n行|10|1"),
        QStringLiteral("1|C||10|1"),
        QStringLiteral("3|D||8|1"),
        QStringLiteral("4|A|山田, \"やま\"|6|1"),
        QStringLiteral("5|Z||0|1"),
        QString(),
    };
    EXPECT_EQ(rows, expected);
}

} // namespace
