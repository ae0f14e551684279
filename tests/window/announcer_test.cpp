// What the announcer offers a screen reader: before Qt 6.8, a notification
// named by the text that has just shown; texts in a burst each keep their
// own notification for a while.

#include "accessibility.h"
#include "announcer.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A window of the program's own class, as the game's is.
class TestWindow : public QWidget
{
    Q_OBJECT
};

class AnnouncerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachTextIsSignalled();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    void aTextShowsAsANotificationNamedByIt();
    void aBurstOfTextsKeepsEachItsName();
    void aNotificationShowsWithItsTextAlreadyItsName();
#endif

private:
    // The notifications a screen reader finds in the window, by name.
    QStringList shownNotifications() const;

    QWidget *m_window = nullptr;
    Announcer *m_announcer = nullptr;
};

void AnnouncerTest::init()
{
    installAccessibleInterfaces(TestWindow::staticMetaObject);
    m_window = new TestWindow;
    m_announcer = new Announcer(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void AnnouncerTest::cleanup()
{
    delete m_window;
}

QStringList AnnouncerTest::shownNotifications() const
{
    QStringList names;
    QAccessibleInterface *announcer = QAccessible::queryAccessibleInterface(m_announcer);
    for (int i = 0; i < announcer->childCount(); ++i) {
        QAccessibleInterface *child = announcer->child(i);
        if (child->role() == QAccessible::Notification && !child->state().invisible)
            names << child->text(QAccessible::Name);
    }
    return names;
}

void AnnouncerTest::eachTextIsSignalled()
{
    QSignalSpy announced(m_announcer, &Announcer::announced);
    m_announcer->announce(m_window, QStringLiteral("実行中"));
    m_announcer->announce(m_window, QStringLiteral("実行中"));
    QCOMPARE(announced.count(), 2);
    QCOMPARE(announced.at(1).at(0).toString(), QStringLiteral("実行中"));
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
void AnnouncerTest::aTextShowsAsANotificationNamedByIt()
{
    QVERIFY(shownNotifications().isEmpty());
    m_announcer->announce(m_window, QStringLiteral("B 28.976"));
    QCOMPARE(shownNotifications(), QStringList{QStringLiteral("B 28.976")});
    QVERIFY2(m_announcer->findChildren<QWidget *>().first()->focusPolicy() == Qt::NoFocus
                 && m_announcer->size().isEmpty(),
             "nothing to see, click or focus");
}

void AnnouncerTest::aBurstOfTextsKeepsEachItsName()
{
    const QStringList burst = {QStringLiteral("B 1.001"), QStringLiteral("C 1.002"), QStringLiteral("1位 B")};
    for (const QString &text : burst)
        m_announcer->announce(m_window, text);
    QStringList shown = shownNotifications();
    shown.sort();
    QStringList expected = burst;
    expected.sort();
    QCOMPARE(shown, expected);
}

void AnnouncerTest::aNotificationShowsWithItsTextAlreadyItsName()
{
    // A screen reader reads the name when it is told of the showing, which
    // comes with the widget's show event: a notification shown before it is
    // named says the text before.
    struct Showings : QObject
    {
        QStringList names;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                names << QAccessible::queryAccessibleInterface(watched)->text(QAccessible::Name);
            return false;
        }
    } showings;
    for (QWidget *notification : m_announcer->findChildren<QWidget *>()) {
        QVERIFY(Announcer::isNotification(notification));
        notification->installEventFilter(&showings);
    }
    const QStringList texts = {QStringLiteral("４秒前"), QStringLiteral("３秒前"), QStringLiteral("２秒前"),
                               QStringLiteral("１秒前"), QStringLiteral("実行中"), QStringLiteral("B 28.976")};
    for (const QString &text : texts)
        m_announcer->announce(m_window, text);
    QCOMPARE(showings.names, texts);
}
#endif

QTEST_MAIN(AnnouncerTest)
#include "announcer_test.moc"
