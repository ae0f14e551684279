#include "key_codes.h"
#include "us_keyboard.h"

#include <QTest>

Q_DECLARE_METATYPE(KeyNaming)

// Which letter a physical key stands for, from each platform's native code.
class KeyCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void usLetterPositions_data();
    void usLetterPositions();
};

void KeyCodesTest::usLetterPositions_data()
{
    QTest::addColumn<KeyNaming>("naming");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("letter");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QByteArray name(1, letter);
        QTest::newRow("Windows " + name) << KeyNaming::WindowsVirtualKey << quint32(letter) << int(letter);
        QTest::newRow("macOS " + name) << KeyNaming::MacVirtualKey << macCodeAt(letter) << int(letter);
        QTest::newRow("XKB " + name) << KeyNaming::XkbKeyCode << xkbCodeAt(letter) << int(letter);
    }
    QTest::newRow("Windows digit 0") << KeyNaming::WindowsVirtualKey << quint32('0') << 0;
    QTest::newRow("Windows numpad 1") << KeyNaming::WindowsVirtualKey << quint32(0x61) << 0;
    QTest::newRow("macOS key 10, beside Z") << KeyNaming::MacVirtualKey << quint32(10) << 0;
    QTest::newRow("macOS return") << KeyNaming::MacVirtualKey << quint32(0x24) << 0;
    QTest::newRow("XKB digit 1") << KeyNaming::XkbKeyCode << quint32(10) << 0;
    QTest::newRow("XKB left bracket") << KeyNaming::XkbKeyCode << quint32(34) << 0;
    QTest::newRow("XKB semicolon") << KeyNaming::XkbKeyCode << quint32(47) << 0;
    QTest::newRow("XKB comma") << KeyNaming::XkbKeyCode << quint32(59) << 0;
}

void KeyCodesTest::usLetterPositions()
{
    QFETCH(KeyNaming, naming);
    QFETCH(quint32, code);
    QFETCH(int, letter);
    QCOMPARE(usLetterAt(naming, code), letter);
}

QTEST_GUILESS_MAIN(KeyCodesTest)
#include "key_codes_test.moc"
