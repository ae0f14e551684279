// The window's two notes, the refused target's and the missing font's: where
// the host reads them, for how long, and in what words.

#include "announcer.h"
#include "fake_key_clock.h"
#include "font_check.h"
#include "main_window.h"
#include "party.h"
#include "party_fixture.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

// Runs the main window through real clicks and key presses and checks its two note labels, looking
// up each control by object name. QtTest calls init and cleanup around each test function and each
// data row, so a party is started and ended for every row. The _data slots fill the tables that
// QFETCH reads in the tests of the same name. A refusal is provoked by putting unusable text in
// the target box and clicking Prepare, while the font note is put up directly through the window.
class WindowNotesTest : public QObject, public PartyFixture<>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusalSaysWhatIsWrong_data();
    void refusalSaysWhatIsWrong();
    void refusalStaysUntilTheBoxIsEditedOrRewrittenOrPrepareSucceeds();
    void notesMoveNoDesignedControl_data();
    void notesMoveNoDesignedControl();
    void fontNoteNeedsNoJapaneseFont();

private:
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        // qFatal ends the program, so callers can use the result without a null check.
        if (!found)
            qFatal("no control named %s", qPrintable(name));
        return found;
    }
    QLabel *note() const { return child<QLabel>(QStringLiteral("TargetNote")); }
    QLineEdit *box() const { return child<QLineEdit>(QStringLiteral("Text1")); }
    void clickPrepare() const { QTest::mouseClick(child(QStringLiteral("Command1")), Qt::LeftButton); }
};

void WindowNotesTest::init()
{
    startParty();
}

void WindowNotesTest::cleanup()
{
    endParty();
}

void WindowNotesTest::refusalSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    const QString noNumber = QStringLiteral("挑戦時間には整数の秒数を入力してください");
    const QString outOfRange = QStringLiteral("挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください");
    QTest::newRow("decimal") << "1.5" << noNumber;
    QTest::newRow("letters") << "thirty" << noNumber;
    // A whole number, but above 2147483647, so the message must name the range instead of asking
    // for a whole number.
    QTest::newRow("eleven nines") << "99999999999" << outOfRange;
    QTest::newRow("just below the range") << "-2147483649" << outOfRange;
    // Gets the range message only if full-width digits are read as digits; otherwise it would be
    // refused like "thirty".
    QTest::newRow("full-width, too large") << "９９９９９９９９９９９" << outOfRange;
}

void WindowNotesTest::refusalSaysWhatIsWrong()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    // The spy records only signals emitted after it is made, so it has to exist before the click.
    QSignalSpy announced(child<Announcer>(QStringLiteral("Announcer")), &Announcer::announced);
    box()->setText(text);
    clickPrepare();
    QVERIFY(note()->isVisible());
    QCOMPARE(note()->text(), said);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), said);
    // A screen reader reading the window finds it too.
    QCOMPARE(QAccessible::queryAccessibleInterface(note())->text(QAccessible::Name), said);
    // The rectangle limits only the width at which the text wraps; the returned height may run
    // past it, which is how a message too long for the label shows up.
    QVERIFY2(QFontMetrics(note()->font()).boundingRect(note()->contentsRect(), Qt::TextWordWrap, said).height()
                 <= note()->contentsRect().height(),
             "the whole message fits its place");
}

void WindowNotesTest::refusalStaysUntilTheBoxIsEditedOrRewrittenOrPrepareSucceeds()
{
    box()->setText(QStringLiteral("1.5"));
    clickPrepare();
    QVERIFY(note()->isVisible());
    QTest::mouseMove(m_window, QPoint(10, 10));
    // Keeps the event loop running, so that a hide triggered late by the movement would still be
    // caught.
    QTest::qWait(200);
    QVERIFY2(note()->isVisible(), "a mouse movement leaves it");

    clickPrepare();
    QVERIFY2(note()->isVisible(), "refused again, it is shown again");

    box()->setFocus();
    QTest::keyClick(box(), Qt::Key_End);
    QVERIFY2(note()->isVisible(), "moving in the box is no edit");
    // Removes the last character, leaving "1.", which is still no whole number: the edit itself
    // must hide the note, not a text that has become valid.
    QTest::keyClick(box(), Qt::Key_Backspace);
    QVERIFY2(!note()->isVisible(), "the host's edit takes it away");

    // The note is about the box's content: a whole number the slider writes
    // there, by a drag, a key or a click, leaves nothing to refuse.
    auto *slider = child<QSlider>(QStringLiteral("Slider1"));
    box()->setText(QStringLiteral("abc"));
    clickPrepare();
    QVERIFY(note()->isVisible());
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    // The box held "abc", so 31 can come only from the slider's own position.
    QCOMPARE(box()->text(), QStringLiteral("31"));
    QVERIFY2(!note()->isVisible(), "the slider's write takes it away");
    box()->setText(QStringLiteral("abc"));
    clickPrepare();
    QVERIFY(note()->isVisible());
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    QVERIFY2(!note()->isVisible(), "a click on the slider writes its value");

    box()->setText(QStringLiteral("abc"));
    clickPrepare();
    QVERIFY(note()->isVisible());
    box()->setText(QStringLiteral("45"));
    clickPrepare();
    QVERIFY2(!note()->isVisible(), "a Prepare that succeeds takes it away");
    // Shows that Prepare was really accepted, not merely that the note went away.
    QCOMPARE(child<QPushButton>(QStringLiteral("Command1"))->text(), QStringLiteral("準備完了"));
}

void WindowNotesTest::notesMoveNoDesignedControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("refusal") << "TargetNote";
    QTest::newRow("font") << "FontNote";
}

void WindowNotesTest::notesMoveNoDesignedControl()
{
    QFETCH(QString, name);
    // Both notes are put up in every row, since the last check compares their places with each
    // other.
    box()->setText(QStringLiteral("x"));
    clickPrepare();
    m_window->showFontNote(missingFontNote());
    auto *shown = child<QLabel>(name);
    QVERIFY(shown->isVisible());
    QVERIFY(m_window->rect().contains(shown->geometry()));
    // Every designed control keeps its place, whether shown now or later.
    static const QRegularExpression kDesigned(QStringLiteral("^(Frame1|Label|Text|Check|Slider|Command)"));
    // Geometry is relative to the parent, so only the window's direct children can be compared
    // with the note. The pattern matches neither note's name, which keeps a note from being
    // compared with itself.
    for (const QWidget *control : m_window->findChildren<QWidget *>(kDesigned, Qt::FindDirectChildrenOnly))
        QVERIFY2(!control->geometry().intersects(shown->geometry()), qPrintable(control->objectName()));
    QVERIFY(!child(QStringLiteral("TargetNote"))->geometry().intersects(child(QStringLiteral("FontNote"))->geometry()));
}

void WindowNotesTest::fontNoteNeedsNoJapaneseFont()
{
    const QString note = missingFontNote();
    // Shown directly, so the result does not depend on which fonts the test machine has.
    m_window->showFontNote(note);
    auto *shown = child<QLabel>(QStringLiteral("FontNote"));
    QCOMPARE(shown->text(), note);
    // The range also shuts out line breaks and tabs.
    for (const QChar c : note)
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, "plain ASCII, which any font shows");
    QVERIFY(note.contains(QLatin1String("Japanese font")));
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // On these platforms the note has to name a package to install; either one will do.
    QVERIFY(note.contains(QLatin1String("fonts-ipafont-gothic")) || note.contains(QLatin1String("fonts-noto-cjk")));
#endif
    QVERIFY2(QFontMetrics(shown->font()).boundingRect(shown->contentsRect(), Qt::TextWordWrap, note).height()
                 <= shown->contentsRect().height(),
             "the whole note fits its place");
}

// The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(WindowNotesTest)
#include "window_notes_test.moc"
