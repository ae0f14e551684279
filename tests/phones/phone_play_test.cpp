#include "fake_key_clock.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include "form_layout.h"
#include "game_state.h"
#include "join_window.h"
#include "local_addresses.h"
#include "main_window.h"
#include "party.h"
#include "phone_play.h"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

// The program's phone play around the real window, on the offscreen platform.
class PhonePlayTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_party = std::make_unique<Party>(m_clock);
        m_window = &m_party->window();
        m_phones = &m_party->phones();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        m_party.reset();
        m_window = nullptr;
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
        QCOMPARE(shown, offered ? QStringList{QStringLiteral("スマホで参加…")} : QStringList{});
    }

    void theJoinWindowShowsTheAddressAndTheRoomsToken()
    {
        QVERIFY(!m_phones->joinWindow());
        m_phones->joinAction()->trigger();
        JoinWindow *join = m_phones->joinWindow();
        QVERIFY(join && join->isVisible());
        QCOMPARE(join->windowTitle(), QStringLiteral("スマホで参加"));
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
        phone.next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(address.port())});
        phone.handshake("127.0.0.1", address.path().toStdString() + "/ws");
        auto say = [&phone](const json &message) { phone.write(asio::buffer(message.dump())); };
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
        QTRY_COMPARE(m_phones->joinWindow()->seatTexts(), QStringList{QStringLiteral("B　接続中")});
        m_clock.micros = 20'000'000;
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

        m_clock.micros = 25'000'000;
        say({{"type", "press"}, {"letter", "B"}, {"seq", 1}, {"round", 1}, {"t", phoneMs(21'000'000)}});
        hear("ack");
        QTRY_COMPARE(upper->text(), QStringLiteral("計算中"));
        QCOMPARE(m_party->game().record().startStamp[2], 21'000'000);
        say({{"type", "press"}, {"letter", "B"}, {"seq", 2}, {"round", 1}, {"t", phoneMs(23'468'250)}});
        say({{"type", "press"}, {"letter", "B"}, {"seq", 2}, {"round", 1}, {"t", phoneMs(23'468'250)}}); // resent
        QTRY_COMPARE(upper->text(), QStringLiteral("2.468"));

        phone.next_layer().close();
        QTRY_COMPARE(m_phones->joinWindow()->seatTexts(), QStringList{QStringLiteral("B　切断中")});
        QVERIFY2(m_phones->holds(2), "kept for the phone's return");
    }

    void theDefaultRoutesInterfaceIsReadFromTheRouteTable()
    {
        const QString table
            = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                             "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                             "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                             "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n");
        QCOMPARE(defaultRouteInterface(table), QStringLiteral("wlan0"));
        const QString down = QString(table).replace(QStringLiteral("\t0003\t"), QStringLiteral("\t0002\t"));
        QCOMPARE(defaultRouteInterface(down), QString());
        QCOMPARE(defaultRouteInterface(table.section(u'\n', 0, 1)), QString()); // no default route
    }

private:
    FakeKeyClock m_clock;
    std::unique_ptr<Party> m_party;
    MainWindow *m_window = nullptr;
    PhonePlay *m_phones = nullptr;
};

QTEST_MAIN(PhonePlayTest)
#include "phone_play_test.moc"
