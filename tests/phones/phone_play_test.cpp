#include "shared_key_clock.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include "form_layout.h"
#include "game_state.h"
#include "join_window.h"
#include "local_addresses.h"
#include "main_window.h"
#include "panel_frame.h"
#include "party.h"
#include "party_fixture.h"
#include "phone_play.h"
#include "roster.h"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

using nlohmann::json;

// A phone over a real WebSocket from one of loopback's addresses (each a
// guest of its own), as blocking calls: the server answers on its own thread.
class TestPhone
{
public:
    TestPhone(const QUrl &address, const std::string &from)
        : m_socket(m_io)
    {
        namespace asio = boost::asio;
        m_socket.next_layer().open(asio::ip::tcp::v4());
        m_socket.next_layer().bind({asio::ip::make_address(from), 0});
        m_socket.next_layer().connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(address.port())});
        m_socket.handshake("127.0.0.1", address.path().toStdString() + "/ws");
    }
    void say(const json &message) { m_socket.write(boost::asio::buffer(message.dump())); }
    json hear(const std::string &type)
    {
        for (;;) {
            boost::beast::flat_buffer buffer;
            m_socket.read(buffer);
            const json message = json::parse(boost::beast::buffers_to_string(buffer.data()));
            if (message.at("type") == type)
                return message;
        }
    }
    // The first message of that type that fits.
    template<typename Fits>
    json hearUntil(const std::string &type, Fits fits)
    {
        for (;;) {
            const json message = hear(type);
            if (fits(message))
                return message;
        }
    }
    void hello()
    {
        say({{"type", "hello"}, {"clock", 1.0}});
        hear("welcome");
    }
    // "joined", or the error that refused the pick.
    std::string pick(const std::string &letter)
    {
        say({{"type", "pick"}, {"letter", letter}});
        for (;;) {
            boost::beast::flat_buffer buffer;
            m_socket.read(buffer);
            const json message = json::parse(boost::beast::buffers_to_string(buffer.data()));
            if (message.at("type") == "joined")
                return "joined";
            if (message.at("type") == "error")
                return message.at("error");
        }
    }

private:
    boost::asio::io_context m_io;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_socket;
};

// The program's phone play around the real window, on the offscreen platform.
class PhonePlayTest : public QObject, public PartyFixture<SharedKeyClock>
{
    Q_OBJECT

private slots:
    void init()
    {
        m_round = 0;
        m_seq = 0;
        startParty();
        m_phones = &m_party->phones();
    }
    void cleanup()
    {
        endParty();
        m_phones = nullptr;
    }

    void rightClickOutsideAControlOffersJoining_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("offered");
        QTest::newRow("panel line") << QStringLiteral("Label1(1)") << true;
        QTest::newRow("panel frame") << QStringLiteral("Frame1(3)") << true;
        QTest::newRow("Prepare button") << QStringLiteral("Command1") << false;
        QTest::newRow("option box") << QStringLiteral("Check2") << false;
    }
    void rightClickOutsideAControlOffersJoining()
    {
        QFETCH(QString, child);
        QFETCH(bool, offered);
        auto *widget = m_window->findChild<QWidget *>(child);
        QVERIFY(widget);
        QStringList shown;
        QTimer::singleShot(200, this, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    shown.append(action->text());
                menu->close();
            }
        });
        const QPoint at(2, widget->height() - 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        QTest::qWait(300);
        // Joining, the room's screen's entries, the room's sound and the evening's standings.
        const QStringList entries{QStringLiteral("スマホで参加…"), QStringLiteral("部屋の画面を表示"),
                                  QStringLiteral("部屋の画面を映す画面"), QStringLiteral("部屋の画面に26人全員を表示"),
                                  QStringLiteral("部屋の音"), QStringLiteral("成績")};
        QCOMPARE(shown, offered ? entries : QStringList{});
    }

    void theJoinWindowShowsTheAddressAndTheRoomsToken()
    {
        // The join window does not exist until it is first asked for.
        QVERIFY(!m_phones->joinWindow());
        m_phones->joinAction()->trigger();
        JoinWindow *join = m_phones->joinWindow();
        QVERIFY(join && join->isVisible());
        QCOMPARE(join->windowTitle(), QStringLiteral("スマホで参加"));
        // A numeric host, some port and the token of 32 hex digits. The port is left open, as the
        // test does not choose it.
        const QRegularExpression url(QStringLiteral("^http://[0-9.]+:[0-9]+/[0-9a-f]{32}$"));
        QVERIFY2(url.match(join->address()).hasMatch(), qPrintable(join->address()));
        QCOMPARE(join->seatTexts(), QStringList{QStringLiteral("まだいません")});
        auto *address = join->findChild<QLineEdit *>(QStringLiteral("address"));
        QVERIFY(address->isReadOnly());
        QCOMPARE(address->accessibleName(), QStringLiteral("参加アドレス"));
    }

    // A phone over a real WebSocket: its presses reach the rules on the
    // window's thread, timed by its own clock, and its letter is its own.
    void aPhonesPressesPlayItsLetter()
    {
        namespace asio = boost::asio;
        namespace websocket = boost::beast::websocket;
        using nlohmann::json;

        m_phones->joinAction()->trigger();
        const QUrl address(m_phones->joinWindow()->address());
        asio::io_context io;
        websocket::stream<asio::ip::tcp::socket> phone(io);
        // Connects over loopback whatever host the address names; only its port and path are taken
        // from the join window.
        phone.next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(address.port())});
        // The address's path is the room's token, so the socket is opened below it, at the token
        // followed by /ws.
        phone.handshake("127.0.0.1", address.path().toStdString() + "/ws");
        auto say = [&phone](const json &message) { phone.write(asio::buffer(message.dump())); };
        // Drops messages of other types until the wanted one comes. It blocks the test's own
        // thread, which is also the window's, so an answer waited for here has to arrive without
        // that thread's event loop running.
        auto hear = [&phone](const char *type) {
            for (;;) {
                boost::beast::flat_buffer buffer;
                phone.read(buffer);
                const json message = json::parse(boost::beast::buffers_to_string(buffer.data()));
                if (message.at("type") == type)
                    return message;
            }
        };
        // The phone's clock reads the game's less 7 s.
        auto phoneMs = [this](std::int64_t gameMicros) { return static_cast<double>(gameMicros) / 1000.0 - 7000.0; };

        say({{"type", "hello"}, {"clock", 1.0}});
        hear("welcome");
        say({{"type", "pick"}, {"letter", "B"}});
        hear("joined");
        // Retried, since the window learns of the seat only when its event loop runs.
        QTRY_COMPARE(m_phones->joinWindow()->seatTexts(), QStringList{QStringLiteral("B　接続中")});
        m_clock.micros = 20'000'000;
        // One clock exchange with the game's clock standing at 20 s. The phone claims to have
        // asked at 12999.5 ms and heard at 13000.5 ms, evenly round its own 13000 ms, so the
        // offset comes out as exactly 7 s and the bound stays small.
        say({{"type", "clock"}, {"t0", phoneMs(m_clock.micros) - 0.5}});
        const json answer = hear("clock");
        say({{"type", "clocked"},
             {"t0", answer.at("t0")},
             {"g", answer.at("g")},
             {"t3", phoneMs(m_clock.micros) + 0.5}});

        auto *prepare = m_window->findChild<QPushButton *>(QStringLiteral("Command1"));
        auto *upper = m_window->findChild<QLabel *>(QStringLiteral("Label1(2)"));
        prepare->click();
        hear("panel");
        QTest::keyClick(prepare, Qt::Key_B);
        QCOMPARE(upper->text(), QStringLiteral("準備完了")); // the keyboard's B is the phone's

        // Each press arrives 10 ms after its touch, within what the link explains.
        m_clock.micros = 21'010'000;
        // The touch was at 21.000 s and the clock stands at 21.010 s on arrival. The start stamp
        // checked below is the touch, not the arrival.
        say({{"type", "press"}, {"letter", "B"}, {"seq", 1}, {"round", 1}, {"t", phoneMs(21'000'000)}});
        hear("ack");
        // The ack alone does not prove the label has changed: the rules write it on this thread,
        // which hear() was blocking.
        QTRY_COMPARE(upper->text(), QStringLiteral("計算中"));
        QCOMPARE(m_party->game().record().startStamp[2], 21'000'000);
        m_clock.micros = 23'478'250;
        // Touched at 23.468250 s, started at 21 s: 2.468 s. Timed by its arrival it would read
        // 2.478.
        say({{"type", "press"}, {"letter", "B"}, {"seq", 2}, {"round", 1}, {"t", phoneMs(23'468'250)}});
        say({{"type", "press"}, {"letter", "B"}, {"seq", 2}, {"round", 1}, {"t", phoneMs(23'468'250)}}); // resent
        QTRY_COMPARE(upper->text(), QStringLiteral("2.468"));

        // Drops the connection without a WebSocket goodbye, as a lost link does. The seat turns to
        // disconnected, but the letter stays taken.
        phone.next_layer().close();
        QTRY_COMPARE(m_phones->joinWindow()->seatTexts(), QStringList{QStringLiteral("B　切断中")});
        QVERIFY2(m_phones->holds(2), "kept for the phone's return");
    }

    // One guest's 26 WebSockets, each with a hello and a pick, hold two
    // letters; the keyboard plays the rest, an honest phone joins, and a
    // letter the host frees goes to the honest phone, never back to the guest.
    void aGuestWithTheCodeCannotHoldTheRoom()
    {
        m_phones->joinAction()->trigger();
        std::vector<std::unique_ptr<TestPhone>> prankster;
        int joined = 0;
        for (int n = 1; n <= kPlayerCount; ++n) {
            prankster.push_back(std::make_unique<TestPhone>(address(), "127.0.0.1"));
            prankster.back()->hello();
            joined += prankster.back()->pick(std::string(1, letterOf(n))) == "joined" ? 1 : 0;
        }
        QCOMPARE(joined, 2);
        QTRY_VERIFY(m_phones->holds(1) && m_phones->holds(2));
        QCOMPARE(child<PanelFrame>(QStringLiteral("Frame1(3)"))->mark(), QString());

        TestPhone honest(address(), "127.0.0.2");
        honest.hello();
        QCOMPARE(honest.pick("D"), std::string("joined"));
        clickPrepare();
        key(Qt::Key_C);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("計算中"));

        emit m_phones->joinWindow()->freeLetterRequested(1);
        QVERIFY(prankster[0]->hear("left").at("reason") == "freed");
        QVERIFY(prankster[0]->hear("letters").at("open") == false);
        QCOMPARE(prankster[0]->pick("A"), std::string("joining closed"));
        QCOMPARE(prankster[5]->pick("A"), std::string("joining closed"));
        TestPhone another(address(), "127.0.0.3");
        another.hello();
        QCOMPARE(another.pick("A"), std::string("joined"));
    }

    // In a common start every clock runs: a letter no phone held at the
    // start is the keyboard's, to stop by its key, and no phone takes it.
    void aLetterRunningFromTheCommonStartIsTheKeyboards()
    {
        m_phones->joinAction()->trigger();
        TestPhone phone(address(), "127.0.0.2");
        phone.hello();
        QCOMPARE(phone.pick("B"), std::string("joined"));
        TestPhone late(address(), "127.0.0.3");
        late.hello();
        QTRY_VERIFY(m_phones->holds(2));

        child<QCheckBox>(QStringLiteral("Check5"))->setChecked(true);
        clickPrepare();
        prepareAgain();
        auto *countdown = child<QTimer>(QStringLiteral("Timer2"));
        m_clock.micros = 50'000'000;
        for (int step = 0; step < 5; ++step)
            QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Started, 0}));
        // Told at once, not at the next tick.
        const json letters = late.hearUntil("letters", [](const json &m) { return m.at("full") == true; });
        QCOMPARE(letters.at("taken").size(), std::size_t(kPlayerCount));
        QCOMPARE(late.pick("F"), std::string("full"));

        m_clock.micros = 51'269'000;
        key(Qt::Key_F);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(6)"))->text(), QStringLiteral("1.269"));
        key(Qt::Key_B);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(2)"))->text(), QStringLiteral("計算中")); // the phone's B

        prepareAgain();
        late.hearUntil("letters", [](const json &m) { return m.at("taken") == json::array({"B"}); });
        QCOMPARE(late.pick("F"), std::string("joined"));
    }

    // What each phone is shown follows the game's events alone: states, the
    // numbers as the panel shows them, places, never a running time's digits.
    void aPhoneIsShownItsPanelAsTheGameGoes()
    {
        // Panels are compared as text through describe(), so that a failure prints every field.
        QCOMPARE(describe(m_phones->panel(2)), describe(panelOf(PanelState::Idle)));
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Idle, 0}));
        m_clock.micros = 1'000'000;
        clickPrepare();
        QCOMPARE(describe(m_phones->panel(2)), describe(panelOf(PanelState::Ready)));
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Open, 0}));

        m_clock.micros = 2'000'000;
        key(Qt::Key_B);
        QCOMPARE(describe(m_phones->panel(2)),
                 describe(panelOf(PanelState::Running, {}, {}, 0, false, false, 2'000'000)));
        // Ticked while B is already running: B's panel does not have to start anew for its ticking
        // flag to change.
        child<QCheckBox>(QStringLiteral("Check4"))->setChecked(true);
        m_clock.micros = 3'000'000;
        key(Qt::Key_D);
        QCOMPARE(describe(m_phones->panel(2)), describe(panelOf(PanelState::Running, {}, {}, 0, false, true,
                                                                2'000'000))); // the screen now counts B's time up too
        QCOMPARE(describe(m_phones->panel(4)),
                 describe(panelOf(PanelState::Running, {}, {}, 0, false, true, 3'000'000)));

        // The difference is taken from the rounded time. From the exact 29.4995 s it would be
        // 0.5005 and round to 0.501, which does not add up with the 29.500 beside it.
        m_clock.micros = 31'499'500; // 29.4995 s: the panel shows 29.500 and 0.500, not 0.501
        key(Qt::Key_B);
        QCOMPARE(describe(m_phones->panel(2)), describe(panelOf(PanelState::Stopped, "29.500", "0.500")));
        m_clock.micros = 33'100'000;
        key(Qt::Key_D);
        QCOMPARE(describe(m_phones->panel(4)), describe(panelOf(PanelState::Stopped, "30.100", "0.100")));
        QCOMPARE(describe(m_phones->panel(1)), describe(panelOf(PanelState::Ready)));

        QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
        // D is 0.1 s off the target and B 0.5 s, so D comes first though B stopped first. Places
        // appear only now, with Results; the comparisons before it expect 0.
        QCOMPARE(describe(m_phones->panel(4)), describe(panelOf(PanelState::Stopped, "30.100", "0.100", 1)));
        QCOMPARE(describe(m_phones->panel(2)), describe(panelOf(PanelState::Stopped, "29.500", "0.500", 2)));
        QCOMPARE(m_phones->panel(1).place, 0);

        prepareAgain();
        QCOMPARE(describe(m_phones->panel(4)), describe(panelOf(PanelState::Ready))); // places go with the round
    }

    void hiddenResultsAreHiddenOnThePhonesUntilRevealed()
    {
        child<QCheckBox>(QStringLiteral("Check2"))->setChecked(true);
        clickPrepare();
        key(Qt::Key_C);
        m_clock.micros += 29'900'000;
        key(Qt::Key_C);
        key(Qt::Key_E);
        // E started at the moment C stopped, so this makes its time 30 s to the microsecond, a
        // difference of zero.
        m_clock.micros += 30'000'000; // exactly on the target: never revealed
        key(Qt::Key_E);
        QCOMPARE(describe(m_phones->panel(3)), describe(panelOf(PanelState::Measured)));
        QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
        QCOMPARE(describe(m_phones->panel(3)), describe(panelOf(PanelState::Stopped, "29.900", "0.100", 1)));
        // E remains measured and without a place, while C beside it is revealed and placed.
        QCOMPARE(describe(m_phones->panel(5)), describe(panelOf(PanelState::Measured)));

        // Unticked before Results: the window keeps 計測完了, and so does the phone.
        prepareAgain();
        key(Qt::Key_C);
        m_clock.micros += 29'900'000;
        key(Qt::Key_C);
        child<QCheckBox>(QStringLiteral("Check2"))->setChecked(false);
        QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("計測完了"));
        // The place is given even though the numbers stay hidden: C was the only one to play and
        // gets 1.
        QCOMPARE(describe(m_phones->panel(3)), describe(panelOf(PanelState::Measured, {}, {}, 1)));
    }

    void thePhonesFollowTheCommonStart()
    {
        child<QCheckBox>(QStringLiteral("Check5"))->setChecked(true);
        // With the common start ticked, the first Prepare only arms the round; the second one
        // starts the countdown at 5.
        clickPrepare();
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Armed, 0}));
        prepareAgain();
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Countdown, 5}));
        auto *countdown = child<QTimer>(QStringLiteral("Timer2"));
        for (int left = 4; left >= 1; --left) {
            // Fires the timer's signal by hand in place of waiting a real interval. The direct
            // connection runs the slots before the call returns, so the phase can be compared on
            // the next line.
            QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
            QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Countdown, left}));
        }
        m_clock.micros = 50'000'000;
        // The fifth timeout is the start itself: every count from 4 to 1 has been shown, and Z's
        // clock runs from the game's time now without Z having pressed.
        QMetaObject::invokeMethod(countdown, "timeout", Qt::DirectConnection);
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Started, 0}));
        QCOMPARE(m_phones->panel(26).state, PanelState::Running);
        QCOMPARE(m_phones->panel(26).startedMicros, 50'000'000);
        m_clock.micros = 80'250'000;
        key(Qt::Key_Z);
        QCOMPARE(describe(m_phones->panel(26)), describe(panelOf(PanelState::Stopped, "30.250", "0.250")));
        QCOMPARE(m_phones->phase(), (RoundPhase{PhaseState::Open, 0})); // the stop cleared 実行中
    }

    // A phone shows exactly the numbers of its player's panel, whatever the
    // target and the time, at the stop and when hidden results are revealed.
    void aPhoneShowsWhatItsPanelShows_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("30") << QStringLiteral("30");
        QTest::newRow("0") << QStringLiteral("0");
        QTest::newRow("-5") << QStringLiteral("-5");
        QTest::newRow("10^8") << QStringLiteral("100000000");
        QTest::newRow("2^31-1") << QStringLiteral("2147483647");
        QTest::newRow("-2^31") << QStringLiteral("-2147483648");
    }
    void aPhoneShowsWhatItsPanelShows()
    {
        QFETCH(QString, target);
        auto *hide = child<QCheckBox>(QStringLiteral("Check2"));
        const std::array<std::int64_t, 4> stops = {29'499'500, 1'234'567, 100'000'000'500'000, 2'147'483'647'000'400};
        for (const bool hidden : {false, true}) {
            hide->setChecked(hidden);
            child<QLineEdit>(QStringLiteral("Text1"))->setText(target);
            prepareAgain();
            for (std::size_t i = 0; i < stops.size(); ++i) {
                const auto key = static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(i));
                this->key(key);
                m_clock.micros += stops[i];
                this->key(key);
                m_clock.micros -= stops[i];
            }
            if (hidden)
                QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
            for (int n = 1; n <= static_cast<int>(stops.size()); ++n) {
                const QString upper = child<QLabel>(QStringLiteral("Label1(%1)").arg(n))->text();
                const QString lower = child<QLabel>(QStringLiteral("Label2(%1)").arg(n))->text();
                QVERIFY2(upper.contains(QLatin1Char('.')), qPrintable(upper));
                QCOMPARE(QString::fromStdString(m_phones->panel(n).elapsed), upper);
                QCOMPARE(QString::fromStdString(m_phones->panel(n).diff), lower);
            }
        }
    }

    // A phone's press goes through the same sink as the keyboard's, with
    // its own time, and what it did comes back; a late one is marked.
    void aPhonesPressSaysWhatItDid()
    {
        clickPrepare();
        m_clock.micros = 10'000'000;
        QSignalSpy late(m_phones, &PhonePlay::takenLateChanged);
        phonePress(3, 9'000'000);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("計算中"));
        QCOMPARE(m_party->game().record().startStamp[3], 9'000'000);
        QCOMPARE(late.count(), 0);

        // Claimed 2 s after its start, but its arrival explains nothing before 12.5 s.
        m_clock.micros = 13'000'000;
        phonePress(3, 11'000'000, 12'500'000);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("3.500"));
        QVERIFY(m_phones->panel(3).late);
        QCOMPARE(late.count(), 1);
        auto *frame = child<PanelFrame>(QStringLiteral("Frame1(3)"));
        QCOMPARE(frame->mark(), QStringLiteral("遅"));
        QVERIFY(!frame->toolTip().isEmpty());
        QCOMPARE(frame->geometry(), form_layout::panel(3)); // the mark moves nothing

        phonePress(3, 13'000'000);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("3.500")); // finished
        prepareAgain();
        QCOMPARE(frame->mark(), QString()); // a new round, no late press yet
        QVERIFY(!m_phones->panel(3).late);

        // A late start stays marked when its clock stops, at its touch after a silence.
        m_clock.micros = 20'000'000;
        phonePress(3, 19'000'000, 19'500'000, m_round);
        QCOMPARE(frame->mark(), QStringLiteral("遅"));
        m_clock.micros = 22'500'000;
        phonePress(3, 22'000'000, 0, m_round, PressTaken::AfterSilence);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("2.500"));
        QCOMPARE(frame->mark(), QStringLiteral("遅"));
        QVERIFY(m_phones->panel(3).late);

        // A press taken at its touch after a silence is shown to the host only.
        prepareAgain();
        m_clock.micros = 30'000'000;
        phonePress(3, 29'000'000, 0, m_round, PressTaken::AfterSilence);
        QCOMPARE(frame->mark(), QStringLiteral("断"));
        QVERIFY(!frame->toolTip().isEmpty());
        QVERIFY(!m_phones->panel(3).late);
        QCOMPARE(m_party->game().record().startStamp[3], 29'000'000);
    }

    // Each letter is played from one source at a time: a phone's letter is
    // not the keyboard's, and a letter pressed on the keyboard in this
    // round is not a phone's until the next Prepare.
    void aLetterIsPlayedFromOneSourceAtATime()
    {
        QSignalSpy held(m_phones, &PhonePlay::lettersHeldChanged);
        QVERIFY(m_party->roster().pick(2, "phone"));
        m_phones->roomEvents().seatsChanged({PhoneSeat{2, true}});
        QTRY_COMPARE(held.count(), 1);
        auto *frameB = child<PanelFrame>(QStringLiteral("Frame1(2)"));
        QCOMPARE(frameB->mark(), QStringLiteral("スマホ"));
        QCOMPARE(frameB->geometry(), form_layout::panel(2));
        QCOMPARE(child<PanelFrame>(QStringLiteral("Frame1(3)"))->mark(), QString());

        clickPrepare();
        key(Qt::Key_B);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(2)"))->text(), QStringLiteral("準備完了"));
        phonePress(2, m_clock.micros);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(2)"))->text(), QStringLiteral("計算中"));

        m_clock.micros = 5'000'000;
        key(Qt::Key_C);
        QCOMPARE(m_party->game().record().startStamp[3], 5'000'000);
        m_clock.micros = 6'000'000;
        phonePress(3, 6'000'000);
        QVERIFY2(m_party->game().record().isRunning(3), "the keyboard's C is not the phone's to stop");
        m_clock.micros = 7'000'000;
        key(Qt::Key_C);
        phonePress(3, 7'000'000);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("2.000"));

        prepareAgain();
        phonePress(3, m_clock.micros);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(3)"))->text(), QStringLiteral("計算中")); // a new round frees C

        m_party->roster().release("phone");
        m_phones->roomEvents().seatsChanged({});
        QTRY_COMPARE(frameB->mark(), QString());
        key(Qt::Key_B);
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(2)"))->text(),
                 QStringLiteral("計算中")); // B is the keyboard's again
    }

    // Presses a phone might send that must never act: none changes the
    // game, and none marks a panel late.
    void aPhonesPressThatMayNotActChangesNothing_data()
    {
        QTest::addColumn<int>("player");
        // Signed, so that a row can name the round before; the test adds it to the round the last
        // Prepare began.
        QTest::addColumn<qint64>("roundOffset"); // from the round on
        QTest::addColumn<qint64>("gameMicros");
        QTest::addColumn<bool>("keyboardFirst"); // the keyboard pressed the letter first
        QTest::newRow("the round before") << 2 << qint64(-1) << qint64(11'000'000) << false;
        QTest::newRow("a round to come") << 2 << qint64(1) << qint64(11'000'000) << false;
        // The players outside 1 to 26 also make sure that no panel or record is looked up with
        // such a number.
        QTest::newRow("no player") << 0 << qint64(0) << qint64(11'000'000) << false;
        QTest::newRow("past Z") << 27 << qint64(0) << qint64(11'000'000) << false;
        QTest::newRow("far past Z") << 100000 << qint64(0) << qint64(11'000'000) << false;
        QTest::newRow("negative player") << -3 << qint64(0) << qint64(11'000'000) << false;
        QTest::newRow("touched before Prepare") << 2 << qint64(0) << qint64(9'000'000) << false;
        QTest::newRow("the keyboard's letter") << 2 << qint64(0) << qint64(11'000'000) << true;
    }
    void aPhonesPressThatMayNotActChangesNothing()
    {
        QFETCH(int, player);
        QFETCH(qint64, roundOffset);
        QFETCH(qint64, gameMicros);
        QFETCH(bool, keyboardFirst);
        // Prepare happens at 10 s and the presses arrive at 12 s. A touch at 11 s is therefore in
        // good time, and each row using it is refused for its own reason; only the touch at 9 s is
        // refused for its time.
        m_clock.micros = 10'000'000;
        clickPrepare();
        if (keyboardFirst)
            key(Qt::Key_B); // its clock runs: a phone's press would stop it
        m_clock.micros = 12'000'000;
        // A copy, taken after the keyboard's press, so that start is part of what has to stay as
        // it is.
        const GameRecord before = m_party->game().record();
        QSignalSpy late(m_phones, &PhonePlay::takenLateChanged);
        // An offset of -1 becomes the largest 64-bit value, and the unsigned sum wraps round to
        // one less: round 1 gives round 0.
        phonePress(player, gameMicros, 0, m_round + static_cast<std::uint64_t>(roundOffset));
        // The same, taken late: its arrival explains nothing before half a second later.
        phonePress(player, gameMicros, gameMicros + 500'000, m_round + static_cast<std::uint64_t>(roundOffset));
        QVERIFY(m_party->game().record().startStamp == before.startStamp);
        QVERIFY(m_party->game().record().elapsedSec == before.elapsedSec);
        QCOMPARE(late.count(), 0);
    }

    void theDefaultRoutesInterfaceIsReadFromTheRouteTable()
    {
        // Laid out like Linux's /proc/net/route. A destination of 00000000 is the default route,
        // and the lowest flag bit says that a route is up, so the wlan0 line with flags 0003 is
        // the answer.
        const QString table
            = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                             "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                             "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                             "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n");
        QCOMPARE(defaultRouteInterface(table), QStringLiteral("wlan0"));
        // Only the default route has the flags 0003. Changing them to 0002 clears the up bit there
        // and leaves the other lines alone, so no interface may be returned.
        const QString down = QString(table).replace(QStringLiteral("\t0003\t"), QStringLiteral("\t0002\t"));
        QCOMPARE(defaultRouteInterface(down), QString());
        // Sections 0 to 1 are the heading and the docker0 line, whose destination is a network of
        // its own.
        QCOMPARE(defaultRouteInterface(table.section(u'\n', 0, 1)), QString()); // no default route
    }

private:
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }
    QUrl address() const { return QUrl(m_phones->joinWindow()->address()); }
    void clickPrepare()
    {
        QTest::mouseClick(child(QStringLiteral("Command1")), Qt::LeftButton);
        ++m_round;
    }
    // Prepare again with the focus on the button.
    void prepareAgain()
    {
        child(QStringLiteral("Command1"))->setFocus();
        clickPrepare();
    }
    void key(Qt::Key key)
    {
        auto *prepare = child(QStringLiteral("Command1"));
        prepare->setFocus();
        QTest::keyClick(prepare, key);
    }
    // A phone's press as the room hands it over, handled on the game's thread.
    void phonePress(int player, std::int64_t gameMicros, std::int64_t earliestMicros = 0,
                    std::optional<std::uint64_t> round = {}, PressTaken taken = PressTaken::AtTouch)
    {
        PhonePress press;
        press.player = player;
        press.round = round.value_or(m_round);
        press.seq = ++m_seq;
        // As the room hands it on: a touch before the earliest its arrival explains is taken late, at that.
        press.micros = std::max(gameMicros, earliestMicros);
        press.taken = earliestMicros > gameMicros ? PressTaken::Late : taken;
        m_phones->roomEvents().pressed(press);
        QCoreApplication::processEvents();
    }
    static PhonePanel panelOf(PanelState state, const std::string &elapsed = {}, const std::string &diff = {},
                              int place = 0, bool late = false, bool ticking = false, std::int64_t started = 0)
    {
        PhonePanel panel;
        panel.state = state;
        panel.elapsed = elapsed;
        panel.diff = diff;
        panel.place = place;
        panel.late = late;
        panel.ticking = ticking;
        panel.startedMicros = started;
        return panel;
    }
    static QString describe(const PhonePanel &panel)
    {
        return QStringLiteral("state %1 elapsed '%2' diff '%3' place %4 late %5 ticking %6 started %7")
            .arg(static_cast<int>(panel.state))
            .arg(QString::fromStdString(panel.elapsed), QString::fromStdString(panel.diff))
            .arg(panel.place)
            .arg(panel.late)
            .arg(panel.ticking)
            .arg(panel.startedMicros);
    }

    std::uint64_t m_round = 0;
    std::uint64_t m_seq = 0;
    PhonePlay *m_phones = nullptr;
};

// The application made here is a widget one; the slots above rely on it for windows, focus and
// timers.
QTEST_MAIN(PhonePlayTest)
#include "phone_play_test.moc"
