/*
 * Runs the shared controls contract against the real window. WidgetProbe answers the contract's
 * questions by finding child widgets by object name and reading what they show, and it acts on
 * them with mouse clicks and event-loop waits. Each contract case becomes one parameterized test
 * with its own probe, and so its own window and key clock. A global test environment creates the
 * QApplication before the first of these windows and destroys it after the last test.
 */
#include "announcer.h"
#include "controls_contract.h"
#include "controls_probe.h"
#include "fake_key_clock.h"
#include "main_window.h"
#include "shown_background.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the real window's widgets by their names, as a person sees them.
class WidgetProbe final : public ControlsProbe
{
public:
    WidgetProbe()
    {
        // Children of a hidden window report isVisible() as false, so the visibility questions
        // need the window shown.
        m_window.show();
        QObject::connect(&m_window, &MainWindow::beeped, &m_window, [this] { ++m_beeps; });
        QObject::connect(m_window.findChild<Announcer *>(), &Announcer::announced, &m_window,
                         [this](const QString &text) { m_announcements.push_back(text.toStdString()); });
    }

    Controls &controls() override { return m_window.controls(); }

    std::string upperLineShown(int player) const override
    {
        return child<QLabel>(QStringLiteral("Label1(%1)").arg(player))->text().toStdString();
    }
    std::string lowerLineShown(int player) const override
    {
        return child<QLabel>(QStringLiteral("Label2(%1)").arg(player))->text().toStdString();
    }
    // A panel has a colour only when its frame and both labels agree on a known one. A running
    // frame with a neutral upper label gives nullopt, as does any other background colour.
    std::optional<PanelColour> panelColourShown(int player) const override
    {
        const QString index = QStringLiteral("(%1)").arg(player);
        std::optional<PanelColour> seen;
        for (const char *part : {"Frame1", "Label1", "Label2"}) {
            const QColor colour = shownBackground(*child<QWidget>(QLatin1String(part) + index));
            std::optional<PanelColour> partColour;
            if (colour == kRunning)
                partColour = PanelColour::Running;
            else if (colour == kFinished)
                partColour = PanelColour::Finished;
            else if (colour == QApplication::palette().color(QPalette::Button))
                partColour = PanelColour::Neutral;
            // On the first part seen is still empty, so only an unknown colour can fail there;
            // later parts must also match it.
            if (!partColour || (seen && seen != partColour))
                return std::nullopt;
            seen = partColour;
        }
        return seen;
    }
    std::string prepareCaptionShown() const override { return buttonText(QStringLiteral("Command1")); }
    bool resultsButtonShown() const override { return child<QWidget>(QStringLiteral("Command2"))->isVisible(); }
    std::string targetShown() const override { return boxText(QStringLiteral("Text1")); }
    bool resultBoxShown(ResultBox box) const override { return child<QWidget>(boxName(box))->isVisible(); }
    std::string resultBoxTextShown(ResultBox box) const override { return boxText(boxName(box)); }
    std::string bannerShown() const override { return child<QLabel>(QStringLiteral("Label9"))->text().toStdString(); }

    void setTicked(Option option, bool ticked) override
    {
        // Indexed by the option's numeric value, so the order must follow the enumerators of
        // Option: value 0 is Check2.
        static const QLatin1StringView kNames[] = {QLatin1StringView("Check2"), QLatin1StringView("Check3"),
                                                   QLatin1StringView("Check4"), QLatin1StringView("Check5")};
        auto *box = child<QCheckBox>(QString(kNames[static_cast<int>(option)]));
        // A click toggles the box, so it is sent only when the state differs; asking for the
        // present state does nothing.
        if (box->isChecked() != ticked)
            QTest::mouseClick(box, Qt::LeftButton);
    }

    std::optional<int> msToCountdownTick() const override
    {
        const auto *timer = child<QTimer>(QStringLiteral("Timer2"));
        // An inactive QTimer gives -1 as its remaining time, which must not pass for a number of
        // milliseconds.
        if (!timer->isActive())
            return std::nullopt;
        return timer->remainingTime();
    }
    // qWait() keeps processing events, so the window's timers go on firing; a plain sleep would
    // stop them.
    void wait(int ms) override { QTest::qWait(ms); }

    int beeps() const override { return m_beeps; }
    std::string targetRefusalShown() const override
    {
        const auto *note = child<QLabel>(QStringLiteral("TargetNote"));
        // A hidden note counts as no refusal, even if its label still holds a text.
        return note->isVisible() ? note->text().toStdString() : std::string();
    }
    std::vector<std::string> announcements() const override { return m_announcements; }
    bool runningTimerTicks() const override { return child<QTimer>(QStringLiteral("Timer1"))->isActive(); }

private:
    template<typename T>
    T *child(const QString &name) const
    {
        // The leading :: reaches the fixture's function, which this member's name would otherwise
        // hide. That one ends the program on an unknown name, so callers use the pointer
        // unchecked.
        return ::child<T>(m_window, name);
    }
    // Text1 is the target box, so result box 0 is Text2 and box 3 is Text5.
    static QString boxName(ResultBox box) { return QStringLiteral("Text%1").arg(static_cast<int>(box) + 2); }
    std::string buttonText(const QString &name) const { return child<QAbstractButton>(name)->text().toStdString(); }
    std::string boxText(const QString &name) const { return child<QLineEdit>(name)->text().toStdString(); }

    // Declared before the window, which takes it in its constructor; destruction runs in reverse,
    // so the clock outlives the window.
    FakeKeyClock m_clock;
    MainWindow m_window{m_clock};
    int m_beeps = 0;
    std::vector<std::string> m_announcements;
};

// The application exists only while tests run, so listing them needs no display.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are members
    // declared before m_app.
    int m_argc = 1;
    char m_name[16] = "widget_contract";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Registered during static initialization, ahead of the test run; GoogleTest takes ownership and
// deletes the environment.
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class WidgetControlsContract : public ::testing::TestWithParam<ContractCase>
{
protected:
    WidgetProbe probe;
};

TEST_P(WidgetControlsContract, Holds)
{
    GetParam().check(probe);
}

// The cases are collected while tests are registered, before the QApplication exists, so building
// the list must not create widgets. GoogleTest needs each row's name to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Contract, WidgetControlsContract, ::testing::ValuesIn(controlsContract()),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
