// The target box keeps out the characters that show nothing, however they
// come, so that what the host sees in it is what Prepare reads.

#include "fake_key_clock.h"
#include "game_state.h"
#include "main_window.h"
#include "party.h"
#include "target_edit.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Text reaches the box by paste, by input method and by key, and whatIsLeftIsTheTarget follows a
// pasted value on through the window's button into the game's record. The paste and input method
// tests share one table of rows.
class TargetEditTest : public QObject
{
    Q_OBJECT

private slots:
    void pastedTextKeepsOnlyWhatShows_data() { invisibleCharacters(); }
    void pastedTextKeepsOnlyWhatShows();
    void inputMethodTextKeepsOnlyWhatShows_data() { invisibleCharacters(); }
    void inputMethodTextKeepsOnlyWhatShows();
    void whatIsLeftIsTheTarget();
    void targetFilter_data();
    void targetFilter();

private:
    static void invisibleCharacters();
};

// The kept column is what a paste leaves. The input method test starts from the same column but
// narrows it further, since committed text also passes the filter of typed characters.
void TargetEditTest::invisibleCharacters()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("line break after") << QStringLiteral("45\n") << QStringLiteral("45");
    QTest::newRow("carriage return and line break") << QStringLiteral("45\r\n") << QStringLiteral("45");
    QTest::newRow("tab between") << QStringLiteral("3\t0") << QStringLiteral("30");
    QTest::newRow("right-to-left mark before") << QStringLiteral("\u200f30") << QStringLiteral("30");
    QTest::newRow("left-to-right mark and isolate")
        << QStringLiteral("\u200e\u2066３０\u2069") << QStringLiteral("３０");
    QTest::newRow("zero-width space and joiner") << QStringLiteral("1\u200b2\u200d") << QStringLiteral("12");
    QTest::newRow("byte-order mark") << QStringLiteral("\ufeff60") << QStringLiteral("60");
    QTest::newRow("line and paragraph separators") << QStringLiteral("7\u20280\u2029") << QStringLiteral("70");
    // \U takes exactly eight hex digits, so the text is U+E0001, 4, U+E007F, 5. Each tag character
    // is a surrogate pair in a QString, and both halves must go to leave 45.
    QTest::newRow("language tag, beyond the first plane")
        << QStringLiteral("\U000E00014\U000E007F5") << QStringLiteral("45");
    QTest::newRow("a character beyond the first plane that shows")
        << QStringLiteral("4\U0001F6005") << QStringLiteral("4\U0001F6005");
    QTest::newRow("nothing but invisible") << QStringLiteral("\u200f\n") << QString();
    // A paste keeps the point and the space, though targetFilter expects both to be refused when
    // typed: pasted text does not go through that filter.
    QTest::newRow("what shows is kept, wrong or not") << QStringLiteral("1.5 秒") << QStringLiteral("1.5 秒");
}

void TargetEditTest::pastedTextKeepsOnlyWhatShows()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    // The braces matter: with QString() in their place the line would declare a function, not a
    // box.
    TargetEdit box(QString{});
    QGuiApplication::clipboard()->setText(text);
    box.paste();
    QCOMPARE(box.text(), kept);
}

void TargetEditTest::inputMethodTextKeepsOnlyWhatShows()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    TargetEdit box(QString{});
    box.show();
    box.setFocus();
    // The filter of typed characters refuses the ASCII ones; the committed
    // text is what is left of it.
    QString expected;
    // Each QChar is asked about alone, the halves of a surrogate pair too. With digits and 秒
    // accepted and point and space refused, as in targetFilter's rows, 1.5 秒 is expected to arrive
    // as 15秒.
    for (const QChar c : kept) {
        if (TargetEdit::isAccepted(QStringView(&c, 1)))
            expected += c;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&box, &commit);
    QCOMPARE(box.text(), expected);
}

void TargetEditTest::whatIsLeftIsTheTarget()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    auto *box = window.findChild<TargetEdit *>(QStringLiteral("Text1"));
    // With everything selected the paste replaces the box's text; otherwise the digits would join
    // whatever the box already holds.
    box->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("\u200f45\n"));
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("45"));
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(party.game().record().targetSec, 45);
}

void TargetEditTest::targetFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digit") << "7"
                           << "7";
    QTest::newRow("letter") << "a"
                            << "";
    QTest::newRow("space") << " "
                           << "";
    QTest::newRow("minus") << "-"
                           << "";
    QTest::newRow("point") << "."
                           << "";
    QTest::newRow("colon after the digits") << ":"
                                            << "";
    QTest::newRow("full-width digit") << "５"
                                      << "５";
    QTest::newRow("hiragana") << "あ"
                              << "あ";
    QTest::newRow("kanji") << "秒"
                           << "秒";
    // Code page 932 does have this character, as a single byte, so being in the code page is not
    // enough to be accepted.
    QTest::newRow("half-width katakana") << "ｱ"
                                         << "";
    QTest::newRow("Latin-1 letter") << "é"
                                    << "";
    QTest::newRow("Hangul, not in the code page") << "한"
                                                  << "";
    QTest::newRow("emoji") << "😀"
                           << "";
    // Code page 932 is not plain Shift_JIS: it has NEC's and IBM's extensions
    // and maps some codes to other characters.
    QTest::newRow("full-width tilde U+FF5E, 932 only") << "～"
                                                       << "～";
    // Both tables have a wave at bytes 81 60, but Shift_JIS reads it as U+301C and 932 as U+FF5E.
    // A filter built on the wrong table would swap the results of this row and the one before.
    QTest::newRow("wave dash U+301C, Shift_JIS only") << "〜"
                                                      << "";
    QTest::newRow("parallel U+2225, 932 only") << "∥"
                                               << "∥";
    QTest::newRow("double vertical line U+2016, Shift_JIS only") << "‖"
                                                                 << "";
    QTest::newRow("circled one, NEC extension") << "①"
                                                << "①";
    QTest::newRow("full-width not sign U+FFE2, 932") << "￢"
                                                     << "￢";
    QTest::newRow("not sign U+00AC, Shift_JIS only") << "¬"
                                                     << "";
    QTest::newRow("minus sign U+2212, Shift_JIS only") << "−"
                                                       << "";
    QTest::newRow("partly refused") << "5a６"
                                    << "5６";
}

void TargetEditTest::targetFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TargetEdit target{QString()};
    TargetEdit *box = &target;
    QSignalSpy beeps(box, &TargetEdit::characterRefused); // the window beeps at each
    // One beep for the key and one for the commit, in any row where something is refused. The
    // emoji is two QChars, yet it too may beep just once each way.
    const int expectedBeeps = kept == typed ? 0 : 2;

    // setText leaves the cursor at the end, so what is accepted lands after the 12, as the
    // comparison expects.
    box->setText(QStringLiteral("12"));
    pressKey(box, 0, typed);
    QCOMPARE(box->text(), QStringLiteral("12") + kept);

    box->setText(QStringLiteral("12"));
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->text(), QStringLiteral("12") + kept);

    QCOMPARE(beeps.count(), expectedBeeps);

    // Control characters edit as usual; X11's Delete key types DEL (127), also no typing.
    box->setText(QStringLiteral("12"));
    pressKey(box, Qt::Key_Backspace, QStringLiteral("\b"));
    QCOMPARE(box->text(), QStringLiteral("1"));
    // Backspace left the cursor behind the 1, and Delete removes what follows the cursor, so the
    // cursor has to go to the front first.
    box->setCursorPosition(0);
    pressKey(box, Qt::Key_Delete, QStringLiteral("\x7f"));
    QCOMPARE(box->text(), QString());
    QCOMPARE(beeps.count(), expectedBeeps);
}

QTEST_MAIN(TargetEditTest)
#include "target_edit_test.moc"
