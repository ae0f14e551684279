#include "key_codes.h"
#include "us_keyboard.h"

#include <QKeyEvent>
#include <QTest>

#include <cstring>

namespace {

// A key event as each platform delivers it for the key in a US letter's
// place: X11 and Wayland carry the XKB key code as the scan code and the
// keysym as the virtual key; Windows the set-1 scan code and the virtual-key
// code, which for these layouts is the US letter's; macOS its ANSI key code.
struct LayoutKey
{
    int qtKey;
    const char *text; // UTF-8
    char usLetter;
    quint32 keysym;
    bool shifted = false;
    bool secondGroup = false; // a layout switched to beside a US one, as "us,gr"
};

QKeyEvent eventOf(const LayoutKey &key)
{
    const Qt::KeyboardModifiers modifiers = key.shifted ? Qt::ShiftModifier : Qt::NoModifier;
    const QString text = QString::fromUtf8(key.text);
#if defined(Q_OS_WIN)
    const char *rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const quint32 firstScanCodes[] = {0x10, 0x1E, 0x2C};
    quint32 scanCode = 0;
    for (int row = 0; row < 3; ++row) {
        if (const char *found = std::strchr(rows[row], key.usLetter))
            scanCode = firstScanCodes[row] + static_cast<quint32>(found - rows[row]);
    }
    return QKeyEvent(QEvent::KeyPress, key.qtKey, modifiers, scanCode, quint32(key.usLetter), key.shifted ? 1 : 0,
                     text);
#elif defined(Q_OS_MACOS)
    const char *ansi = "ASDFHGZXCV\0BQWERYT\0\0\0\0\0\0\0\0\0\0\0\0OU\0IP\0LJ\0K\0\0\0\0NM";
    quint32 code = 0;
    while (ansi[code] != key.usLetter)
        ++code;
    return QKeyEvent(QEvent::KeyPress, key.qtKey, modifiers, 0, code, 0, text);
#else
    const char *rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const quint32 firstKeyCodes[] = {24, 38, 52};
    quint32 keyCode = 0;
    for (int row = 0; row < 3; ++row) {
        if (const char *found = std::strchr(rows[row], key.usLetter))
            keyCode = firstKeyCodes[row] + static_cast<quint32>(found - rows[row]);
    }
    // The X event's state: Shift is bit 0, the layout group bits 13 and 14.
    const quint32 state = (key.shifted ? 0x1 : 0) | (key.secondGroup ? 0x2000 : 0);
    return QKeyEvent(QEvent::KeyPress, key.qtKey, modifiers, keyCode, key.keysym, state, text);
#endif
}

} // namespace

Q_DECLARE_METATYPE(LayoutKey)
Q_DECLARE_METATYPE(KeyNaming)

// Which letter a physical key stands for, from each platform's native code.
class KeyCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyInALetterPlaceIsThatLettersKey_data();
    void everyKeyInALetterPlaceIsThatLettersKey();
    void usLetterPositions_data();
    void usLetterPositions();
};

void KeyCodesTest::everyKeyInALetterPlaceIsThatLettersKey_data()
{
    QTest::addColumn<LayoutKey>("key");
    QTest::addColumn<int>("code");

    // The keys and their keysyms as the XKB layouts gr, il and th have them.
    QTest::newRow("US B") << LayoutKey{Qt::Key_B, "b", 'B', 0x62} << int('B');
    QTest::newRow("US shifted B") << LayoutKey{Qt::Key_B, "B", 'B', 0x42, true} << int('B');
    QTest::newRow("Greek Q, a semicolon") << LayoutKey{Qt::Key_Semicolon, ";", 'Q', 0x3b, false, true} << int('Q');
    QTest::newRow("Greek shifted Q, a colon") << LayoutKey{Qt::Key_Colon, ":", 'Q', 0x3a, true, true} << int('Q');
    QTest::newRow("Greek W, final sigma") << LayoutKey{0x03a3, "ς", 'W', 0x7f3, false, true} << int('W');
    QTest::newRow("Hebrew Q, a slash") << LayoutKey{Qt::Key_Slash, "/", 'Q', 0x2f, false, true} << int('Q');
    QTest::newRow("Hebrew W, an apostrophe") << LayoutKey{Qt::Key_Apostrophe, "'", 'W', 0x27, false, true} << int('W');
    QTest::newRow("Hebrew shifted W, a Latin W") << LayoutKey{Qt::Key_W, "W", 'W', 0x57, true, true} << int('W');
    QTest::newRow("Thai Y, mai han-akat") << LayoutKey{0x0e31, "\u0e31", 'Y', 0xdd1} << int('Y');
    QTest::newRow("Thai U, sara ii") << LayoutKey{0x0e35, "\u0e35", 'U', 0xdd5} << int('U');
    QTest::newRow("Thai H, mai tho") << LayoutKey{0x0e49, "\u0e49", 'H', 0xde9} << int('H');
    QTest::newRow("Thai J, mai ek") << LayoutKey{0x0e48, "\u0e48", 'J', 0xde8} << int('J');
    QTest::newRow("Thai B, sara i") << LayoutKey{0x0e34, "\u0e34", 'B', 0xdd4} << int('B');
    QTest::newRow("Thai N, sara ue") << LayoutKey{0x0e37, "\u0e37", 'N', 0xdd7} << int('N');
    QTest::newRow("Thai shifted N, thanthakhat") << LayoutKey{0x0e4c, "\u0e4c", 'N', 0xdec, true} << int('N');
    QTest::newRow("Thai A, fo fan") << LayoutKey{0x0e1f, "ฟ", 'A', 0xdbf} << int('A');
    // A Latin letter is its own key wherever it lies.
    QTest::newRow("French A, in Q's place") << LayoutKey{Qt::Key_A, "a", 'Q', 0x61} << int('A');
    QTest::newRow("German Y, in Z's place") << LayoutKey{Qt::Key_Y, "y", 'Z', 0x79} << int('Y');
}

void KeyCodesTest::everyKeyInALetterPlaceIsThatLettersKey()
{
    QFETCH(LayoutKey, key);
    QFETCH(int, code);
    QCOMPARE(windowsKeyCode(eventOf(key)), code);
}

void KeyCodesTest::usLetterPositions_data()
{
    QTest::addColumn<KeyNaming>("naming");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("letter");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QByteArray name(1, letter);
        QTest::newRow(QByteArray("Windows " + name).constData()) << KeyNaming::WindowsVirtualKey << quint32(letter) << int(letter);
        QTest::newRow(QByteArray("macOS " + name).constData()) << KeyNaming::MacVirtualKey << macCodeAt(letter) << int(letter);
        QTest::newRow(QByteArray("XKB " + name).constData()) << KeyNaming::XkbKeyCode << xkbCodeAt(letter) << int(letter);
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

QTEST_MAIN(KeyCodesTest)
#include "key_codes_test.moc"
