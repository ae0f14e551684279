/*
 * Runs a real GameState with an Evening observing it, while the controls, the clock and the host's
 * answers are fakes. Tests play rounds by sending keys and moving the clock by hand, then look at
 * the standings, the files in a temporary folder and what the host was asked or told. Calling
 * startProgram() again within a test acts as a restart, because the folder outlives the game and
 * the evening. The file has its own main(), as the actions and widgets need a QApplication.
 */
#include "evening.h"
#include "evening_prompts.h"
#include "evening_texts.h"
#include "fake_clock.h"
#include "game_state.h"
#include "recording_controls.h"
#include "standings_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

// The host's answers, given in advance, and what the evening told them.
class ScriptedPrompts final : public EveningPrompts
{
public:
    // Used up from the front, one for each question. Once they run out the answer is no, so a test
    // that expects an action to go ahead must supply its true beforehand.
    std::deque<bool> answers;
    QStringList asked;
    QStringList told;
    QString fileName;

    bool ask(const QString &question) override
    {
        asked.append(question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void tell(const QString &message) override { told.append(message); }
    QString saveFileName(const QString &) override { return fileName; }
};

// The game with an evening listening, on fake controls and a fake clock.
class EveningTest : public testing::Test
{
protected:
    void SetUp() override { startProgram(); }

    // A run of the program: a new game and a new evening over the same folder.
    void startProgram()
    {
        // The old evening goes first, so it is gone before the new one opens the same folder. The
        // new one is attached before startUp(), and takes up what the folder holds in keepIn(),
        // after the game has started.
        m_evening.reset();
        m_game = std::make_unique<GameState>(m_controls, m_clock);
        m_evening = std::make_unique<Evening>(m_prompts);
        m_game->addObserver(*m_evening);
        m_game->startUp();
        m_evening->keepIn(EveningStore(m_dir.path()));
    }

    // A round in which each letter stops after the given seconds, then Results.
    void round(std::initializer_list<std::pair<char, int>> stops)
    {
        // The letters play one after another: the first key starts a player's clock, the second
        // stops it. The numbers are milliseconds, and the fake clock counts microseconds, hence
        // the factor 1000.
        m_game->prepareRound();
        for (const auto &[letter, millis] : stops) {
            m_game->handleKey(letter, m_clock.now());
            m_clock.micros += std::int64_t{millis} * 1000;
            m_game->handleKey(letter, m_clock.now());
        }
        m_game->showResults();
    }

    // Finds an action by the text the host sees; a missing one fails the test by name.
    QAction *action(const QString &text) const
    {
        for (QAction *action : m_evening->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    // The standings as "letter points", best first.
    std::vector<std::string> standings() const
    {
        std::vector<std::string> rows;
        for (const StandingsRow &row : m_evening->standings().table())
            rows.push_back(std::string(1, letterOf(row.player)) + " " + std::to_string(row.points));
        return rows;
    }

    // Members are destroyed in reverse order: the evening goes before the game, and both before
    // the prompts, controls and clock they were given. The folder goes last.
    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    RecordingControls m_controls;
    FakeClock m_clock;
    std::unique_ptr<GameState> m_game;
    std::unique_ptr<Evening> m_evening;
};

using Rows = std::vector<std::string>;

TEST_F(EveningTest, EachRoundsResultsCountOnceAndSurviveTheProgram)
{
    // The target is 30 seconds. A is 0.1 s off and gets 10 points, B 0.5 s off and gets 8. In the
    // next round B gets 10 and C 8, which makes B 18, A 10 and C 8. Counting the repeated results
    // twice would give A 20.
    round({{'A', 30'100}, {'B', 30'500}});
    m_game->showResults(); // shown again: the same round
    round({{'B', 30'050}, {'C', 29'000}});
    EXPECT_EQ(standings(), (Rows{"B 18", "A 10", "C 8"}));

    startProgram();
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    EXPECT_EQ(standings(), (Rows{"B 18", "A 10", "C 8"})) << "the evening goes on";
    // C is 1 ms off and alone, so gets 10 more and draws level with B at 18.
    round({{'C', 30'000 + 1}});
    EXPECT_EQ(standings(), (Rows{"B 18", "C 18", "A 10"})) << "equal points in letter order";
}

TEST_F(EveningTest, AThrownAwayRoundAndAPracticeRoundCountNothing)
{
    m_game->prepareRound();
    m_game->handleKey('A', m_clock.now());
    // A hits the target exactly, so if the discarded round counted, A would appear in the
    // standings with points.
    m_clock.micros += 30'000'000;
    m_game->handleKey('A', m_clock.now());
    round({{'B', 30'100}}); // Prepare threw A's round away before its results
    EXPECT_EQ(standings(), (Rows{"B 10"}));

    m_game->prepareRound();
    // Switched on after Prepare and before the first key, so it applies to the round about to be
    // played.
    action(evening_texts::kPractice)->trigger();
    m_game->handleKey('C', m_clock.now());
    m_clock.micros += 30'000'000;
    m_game->handleKey('C', m_clock.now());
    m_game->showResults();
    EXPECT_EQ(standings(), (Rows{"B 10"})) << "a practice round counts nobody in";
    round({{'C', 30'100}});
    EXPECT_FALSE(action(evening_texts::kPractice)->isChecked()) << "practice is for one round";
    EXPECT_EQ(standings(), (Rows{"B 10", "C 10"}));
}

TEST_F(EveningTest, TheHostTakesBackTheLastRoundOrStartsANewEvening)
{
    round({{'A', 30'100}});
    round({{'B', 30'100}});
    // The same action is tried twice, first refused and then accepted, to show that the question
    // decides and that one round goes at a time.
    m_prompts.answers = {false};
    action(evening_texts::kTakeBack)->trigger();
    EXPECT_EQ(standings(), (Rows{"A 10", "B 10"})) << "the host said no";
    m_prompts.answers = {true};
    action(evening_texts::kTakeBack)->trigger();
    EXPECT_EQ(standings(), (Rows{"A 10"}));

    m_prompts.answers = {true};
    action(evening_texts::kNewEvening)->trigger();
    EXPECT_TRUE(standings().empty());
    // The pattern needs the hyphen, so it matches the evenings put aside but not the current
    // evening.json.
    const QStringList kept = QDir(m_dir.path()).entryList({QStringLiteral("evening-*.json")}, QDir::Files);
    EXPECT_EQ(kept.size(), 1) << "the evening that ended is kept";

    startProgram();
    EXPECT_TRUE(standings().empty()) << "the new evening goes on";
}

TEST_F(EveningTest, ADamagedFileIsToldAndNeverWrittenOver)
{
    round({{'A', 30'100}});
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("evening.json"));
    {
        // The inner block closes the file, so the broken text is on disk before the program starts
        // again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"format\": \"zunpoko-evening\", \"vers");
    }
    startProgram();
    ASSERT_EQ(m_prompts.told.size(), 1);
    EXPECT_TRUE(m_prompts.asked.isEmpty());
    const QStringList kept = QDir(m_dir.path()).entryList({QStringLiteral("evening-*.json")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(QDir(m_dir.path()).filePath(kept.front()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // The kept copy must hold the broken bytes unchanged, so that whatever can be rescued from
    // them still can be.
    EXPECT_EQ(keptFile.readAll(), QByteArray("{\"format\": \"zunpoko-evening\", \"vers"));
}

TEST_F(EveningTest, AFolderThatCannotBeWrittenIsToldOnce)
{
    // An ordinary file stands where a parent folder would have to be, so the evening's folder
    // cannot be created, whatever rights the user running the test has.
    const QString blocked = QDir(m_dir.path()).filePath(QStringLiteral("a file"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The steps of startProgram() again, but with the blocked folder in place of m_dir.
    m_evening.reset();
    m_game = std::make_unique<GameState>(m_controls, m_clock);
    m_evening = std::make_unique<Evening>(m_prompts);
    m_game->addObserver(*m_evening);
    m_game->startUp();
    m_evening->keepIn(EveningStore(blocked + QStringLiteral("/evening")));
    round({{'A', 30'100}});
    // A second round gives the evening another reason to save; the host must still have been told
    // just once.
    round({{'B', 30'100}});
    EXPECT_EQ(m_prompts.told.size(), 1);
    EXPECT_EQ(standings(), (Rows{"A 10", "B 10"})) << "the evening goes on in memory";
}

TEST_F(EveningTest, TheCsvGoesWhereTheHostSays)
{
    round({{'A', 30'100}});
    // The first export gets no file name, the second a real one; the file is then expected at that
    // path.
    m_prompts.fileName = QString();
    action(evening_texts::kExport)->trigger();
    m_prompts.fileName = QDir(m_dir.path()).filePath(QStringLiteral("out.csv"));
    action(evening_texts::kExport)->trigger();
    QFile csv(m_prompts.fileName);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Letter, empty name, time, difference, place and points, with the line ending in CRLF.
    EXPECT_TRUE(csv.readAll().contains(",A,,30.100,0.100,1,10\r\n"));
}

TEST_F(EveningTest, TheStandingsWindowFollowsEveryChange)
{
    // Made while the evening is empty and never refreshed by the test, so the rows below can only
    // come from the window following the evening. Column 1 holds the letter and column 2 the
    // points: B is second with 8.
    StandingsWindow window(*m_evening);
    EXPECT_EQ(window.table()->rowCount(), 0);
    round({{'A', 30'100}, {'B', 30'200}});
    ASSERT_EQ(window.table()->rowCount(), 2);
    EXPECT_EQ(window.table()->item(0, 1)->text(), QStringLiteral("A"));
    EXPECT_EQ(window.table()->item(1, 2)->text(), QStringLiteral("8"));
    m_prompts.answers = {true};
    action(evening_texts::kTakeBack)->trigger();
    EXPECT_EQ(window.table()->rowCount(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any widget is made. It also takes Qt's own options out of argc and argv
    // before GoogleTest reads the rest.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
