#include "fake_key_clock.h"
#include "join_window.h"
#include "main_window.h"
#include "phone_play.h"
#include "form_layout.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

// The program's phone play around the real window, on the offscreen platform.
class PhonePlayTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_phones = std::make_unique<PhonePlay>(m_clock);
        m_window = std::make_unique<MainWindow>(m_clock, [this](Controls &c) { return m_phones->wrap(c); });
        m_phones->attach(*m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_phones.reset();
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

private:
    FakeKeyClock m_clock;
    std::unique_ptr<PhonePlay> m_phones;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(PhonePlayTest)
#include "phone_play_test.moc"
