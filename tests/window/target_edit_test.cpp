#include "target_edit.h"
#include "window_fixture.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

// What the target-seconds box keeps of what is typed into it.
class TargetEditTest : public QObject
{
    Q_OBJECT

private slots:
    void targetFilter_data();
    void targetFilter();
};

void TargetEditTest::targetFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digit") << "7" << "7";
    QTest::newRow("letter") << "a" << "";
    QTest::newRow("space") << " " << "";
    QTest::newRow("minus") << "-" << "";
    QTest::newRow("point") << "." << "";
    QTest::newRow("colon after the digits") << ":" << "";
    QTest::newRow("full-width digit") << "５" << "５";
    QTest::newRow("hiragana") << "あ" << "あ";
    QTest::newRow("kanji") << "秒" << "秒";
    QTest::newRow("half-width katakana") << "ｱ" << "";
    QTest::newRow("Latin-1 letter") << "é" << "";
    QTest::newRow("Hangul, not in the code page") << "한" << "";
    QTest::newRow("emoji") << "😀" << "";
    // Code page 932 is not plain Shift_JIS: it has NEC's and IBM's extensions
    // and maps some codes to other characters.
    QTest::newRow("full-width tilde U+FF5E, 932 only") << "～" << "～";
    QTest::newRow("wave dash U+301C, Shift_JIS only") << "〜" << "";
    QTest::newRow("parallel U+2225, 932 only") << "∥" << "∥";
    QTest::newRow("double vertical line U+2016, Shift_JIS only") << "‖" << "";
    QTest::newRow("circled one, NEC extension") << "①" << "①";
    QTest::newRow("full-width not sign U+FFE2, 932") << "￢" << "￢";
    QTest::newRow("not sign U+00AC, Shift_JIS only") << "¬" << "";
    QTest::newRow("minus sign U+2212, Shift_JIS only") << "−" << "";
    QTest::newRow("partly refused") << "5a６" << "5６";
}

void TargetEditTest::targetFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TargetEdit target;
    TargetEdit *box = &target;
    QSignalSpy beeps(box, &TargetEdit::characterRefused); // the window beeps at each
    const int expectedBeeps = kept == typed ? 0 : 2;

    box->setText("12");
    pressKey(box, 0, typed);
    QCOMPARE(box->text(), "12" + kept);

    box->setText("12");
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->text(), "12" + kept);

    QCOMPARE(beeps.count(), expectedBeeps);

    // Control characters edit as usual; X11's Delete key types DEL (127), also no typing.
    box->setText("12");
    pressKey(box, Qt::Key_Backspace, "\b");
    QCOMPARE(box->text(), QStringLiteral("1"));
    box->setCursorPosition(0);
    pressKey(box, Qt::Key_Delete, QStringLiteral("\x7f"));
    QCOMPARE(box->text(), QString());
    QCOMPARE(beeps.count(), expectedBeeps);
}

QTEST_MAIN(TargetEditTest)
#include "target_edit_test.moc"
