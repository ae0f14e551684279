#pragma once

#include "fake_key_clock.h"
#include "main_window.h"
#include "party.h"

#include <QTest>

#include <memory>

// The program's parts as the program puts them together, its window shown,
// made afresh for each test (from a test's init(), and let go in cleanup()).
template<typename KeyClock = FakeKeyClock>
class PartyFixture
{
protected:
    void startParty()
    {
        m_clock = KeyClock();
        m_party = std::make_unique<Party>(m_clock);
        m_window = &m_party->window();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void endParty()
    {
        m_party.reset();
        m_window = nullptr;
    }

    KeyClock m_clock;
    std::unique_ptr<Party> m_party;
    MainWindow *m_window = nullptr;
};
