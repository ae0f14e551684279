/*
 * Drives a real JoinWindow with made-up addresses, seats and a fake clock, no room or socket
 * behind it, and checks what the window then says. Each slot builds its own window or view, so the
 * slots do not depend on each other's order. Results are read back through the window's accessors,
 * or from child widgets looked up by object name, which makes those names and the Japanese texts
 * part of what is tested. The QR code is checked differently: the view is grabbed as an image and
 * compared module by module with the code qrcodegen makes of the same text.
 */
#include "join_window.h"

#include "fake_clock.h"
#include "phone_log.h"
#include "qr_code_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qrcodegen.hpp>

namespace {

// 32 hex digits, the length a room's token has in a joining address. The short form expected in
// theTypedAddressIsShorterAndNamesTheSameRoom was made from this value, so the two change
// together.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// Only the host goes through arg(); the token is appended afterwards.
QString url(const QString &host)
{
    return QStringLiteral("http://%1:47026/").arg(host) + kToken;
}

} // namespace

class JoinWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void phonePlaysLogIsOffUntilAsked()
    {
        QVERIFY(!lcPhones().isDebugEnabled());
        QCOMPARE(QLatin1String(lcPhones().categoryName()), QLatin1String("zunpoko.phones"));
        QLoggingCategory::setFilterRules(QStringLiteral("zunpoko.phones.debug=true"));
        // Has to come before the message is logged. QtTest also fails the slot if the announced
        // message never arrives, so this line is the check that the rule switched the category on.
        QTest::ignoreMessage(QtDebugMsg, "refused a connection from 10.0.0.9:5000");
        phoneLog()("refused a connection from 10.0.0.9:5000");
        // Filter rules hold for the whole process: without clearing them the slots after this one
        // would run with the log on.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!lcPhones().isDebugEnabled());
    }

    void onlyAddressesAPhoneCanReachAreListed()
    {
        JoinWindow window;
        // Two private addresses a phone can reach, mixed with a link-local and a loopback one. The
        // first reachable one becomes the main address, the other reachable one goes to the label,
        // and the last two appear nowhere.
        window.setAddresses({url(QStringLiteral("192.168.1.5")), url(QStringLiteral("169.254.3.4")),
                             url(QStringLiteral("10.0.0.7")), url(QStringLiteral("127.0.0.1"))});
        QCOMPARE(window.address(), url(QStringLiteral("192.168.1.5")));
        const QString others = window.findChild<QLabel *>(QStringLiteral("otherAddresses"))->text();
        QVERIFY2(others.contains(url(QStringLiteral("10.0.0.7"))), qPrintable(others));
        QVERIFY2(!others.contains(QStringLiteral("127.0.0.1")), qPrintable(others));
        QVERIFY2(!others.contains(QStringLiteral("169.254.")), qPrintable(others));
        // isHidden() rather than !isVisible(): the window is never shown here, so isVisible()
        // would be false for every child and prove nothing.
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("listenNote"))->isHidden());
    }

    void withNoAddressAPhoneCanReachTheWindowSaysSo()
    {
        JoinWindow window;
        // Neither of these can be reached from a phone. The note then appears, but address() still
        // returns something instead of going empty.
        window.setAddresses({url(QStringLiteral("169.254.3.4")), url(QStringLiteral("127.0.0.1"))});
        auto *note = window.findChild<QLabel *>(QStringLiteral("listenNote"));
        QVERIFY(!note->isHidden());
        QVERIFY2(note->text().contains(QStringLiteral("Wi-Fi")), qPrintable(note->text()));
        QVERIFY2(!window.address().isEmpty(), "what there is is still shown");
    }

    void theTypedAddressIsShorterAndNamesTheSameRoom()
    {
        JoinWindow window;
        window.setAddresses({url(QStringLiteral("192.168.1.5"))});
        // The 32 digits of the token become 16 characters and the rest stays the same, so the
        // typed address is 16 shorter, just enough for the check below that asks for more than 15.
        QCOMPARE(window.typedAddress(), QStringLiteral("http://192.168.1.5:47026/04hmasw9nf6yy093"));
        QVERIFY(window.typedAddress().size() < window.address().size() - 15);
    }

    void aListenErrorIsShownInsteadOfAnAddress()
    {
        JoinWindow window;
        window.setAddresses({url(QStringLiteral("192.168.1.5"))});
        // The checks below use isVisible(), which is true only for children of a window that is
        // itself shown.
        window.show();
        window.setListenError(QStringLiteral("port 47026: Address already in use"));
        auto *note = window.findChild<QLabel *>(QStringLiteral("listenNote"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("Address already in use")), qPrintable(note->text()));
        QVERIFY(!window.findChild<QLineEdit *>(QStringLiteral("address"))->isVisible());
        QVERIFY(!window.findChild<QrCodeView *>()->isVisible());
        // Listening again elsewhere: the new address, and no error.
        window.setAddresses({QStringLiteral("http://192.168.1.5:50000/") + kToken});
        QVERIFY(!note->isVisible());
        QVERIFY(window.findChild<QrCodeView *>()->isVisible());
        QCOMPARE(window.address(), QStringLiteral("http://192.168.1.5:50000/") + kToken);
    }

    // Every module drawn as the code has it, dark on light, with its quiet
    // zone: what a phone's camera reads.
    void theQrCodeIsDrawnDarkOnLight()
    {
        QrCodeView view;
        // The address has 57 characters, which at this error correction level gives a code of 33
        // modules a side. With four light modules on each side that makes 41, so 400 pixels leave
        // room for 9 pixels a module.
        view.resize(400, 400);
        const QString text = url(QStringLiteral("192.168.1.5"));
        view.setText(text);
        const QImage image = view.grab().toImage();
        // The level must be the one the view encodes with: another level gives other modules, and
        // the comparison below would fail though the drawing was right.
        const auto code = qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        QCOMPARE(view.modules(), code.getSize());
        // The code's extent: the box of its dark pixels.
        QRect dark;
        // Finder patterns sit in three corners of a code and between them touch all four of its
        // sides, so the box round the dark pixels is exactly the code without its quiet zone.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    dark |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!dark.isEmpty());
        QCOMPARE(dark.width(), dark.height());
        // Rounds down; the multiplication two lines on then proves that nothing was lost, that is,
        // that each module is a whole number of pixels wide.
        const int module = dark.width() / code.getSize();
        QVERIFY(module >= 2);
        QCOMPARE(dark.width(), module * code.getSize());
        // QRect::right() is the last column inside the box, so the width less right() is one more
        // than the light margin. That is why the right side is compared with > and the left with
        // >=.
        QVERIFY2(dark.left() >= 4 * module && image.width() - dark.right() > 4 * module, "a quiet zone");
        // The finder patterns' corners are dark, the ring inside them light.
        QVERIFY(code.getModule(0, 0) && !code.getModule(1, 1) && code.getModule(3, 3));
        for (int y = 0; y < code.getSize(); ++y) {
            for (int x = 0; x < code.getSize(); ++x) {
                // Samples the middle pixel of the module, away from its edges: with 9 pixels a
                // module, column 2 covers 18 to 26 and is read at 22.
                const QPoint centre = dark.topLeft() + QPoint(x * module + module / 2, y * module + module / 2);
                const bool drawnDark = qGray(image.pixel(centre)) < 128;
                if (drawnDark != code.getModule(x, y))
                    QFAIL(qPrintable(QStringLiteral("module %1,%2 drawn %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(drawnDark ? QLatin1String("dark") : QLatin1String("light"))));
            }
        }
    }

    void seatsSayWhenAPhoneWasLastHeard()
    {
        JoinWindow window;
        FakeClock clock;
        clock.micros = 100'000'000;
        window.setClock(clock);
        std::vector<PhoneSeat> seats(3);
        // Players count from 1 for A, so 2, 5 and 26 are the B, E and Z of the texts below.
        seats[0].player = 2;
        seats[0].connected = true;
        seats[1].player = 5;
        seats[1].connected = true;
        seats[2].player = 26;
        seats[2].connected = false;
        // Where the room tells when each phone was last heard.
        const auto check = [&](auto &list) {
            // The test compiles whether or not PhoneSeat has this member. That works only because
            // the lambda is generic: the branch not taken is never instantiated, whereas in a
            // plain function both would have to compile.
            if constexpr (requires { list[0].lastHeardMicros; }) {
                // With the clock at 100 s the phones were last heard 1, 20 and 30 s ago. One
                // second is not worth a remark; the longer silences are told for connected and
                // disconnected seats alike.
                list[0].lastHeardMicros = 99'000'000;
                list[1].lastHeardMicros = 80'000'000;
                list[2].lastHeardMicros = 70'000'000;
                window.setSeats(list);
                QCOMPARE(window.seatTexts(),
                         (QStringList{QStringLiteral("B　接続中"), QStringLiteral("E　接続中（20秒前から応答なし）"),
                                      QStringLiteral("Z　切断中（30秒前から応答なし）")}));
                // B's silence grows from 1 to 6 s with no further setSeats(), so the window has to
                // renew the text by itself within the 3 s allowed.
                clock.micros += 5'000'000;
                window.show();
                QTRY_COMPARE_WITH_TIMEOUT(window.seatTexts().value(0), QStringLiteral("B　接続中（6秒前から応答なし）"),
                                          3000);
            } else {
                window.setSeats(list);
                QCOMPARE(window.seatTexts(), (QStringList{QStringLiteral("B　接続中"), QStringLiteral("E　接続中"),
                                                          QStringLiteral("Z　切断中")}));
            }
        };
        check(seats);
        window.setSeats({});
        QCOMPARE(window.seatTexts(), QStringList{QStringLiteral("まだいません")});
    }

    void freeingALetterAsksFirst()
    {
        JoinWindow window;
        window.show();
        std::vector<PhoneSeat> seats(2);
        seats[0].player = 3;
        seats[1].player = 24;
        window.setSeats(seats);
        QSignalSpy freed(&window, &JoinWindow::freeLetterRequested);
        auto *button = window.findChild<QPushButton *>(QStringLiteral("freeLetter"));
        // No row is chosen yet, so there is no letter to free.
        QVERIFY(!button->isEnabled());
        auto *list = window.findChild<QListWidget *>(QStringLiteral("seats"));
        list->setCurrentRow(1);
        QVERIFY(button->isEnabled());

        // First declines, then confirms. Both passes find the count still 0 while the question is
        // open, and only the second raises it to 1.
        for (const bool confirm : {false, true}) {
            button->click();
            QMessageBox *box = nullptr;
            // click() has returned by now, so the question must not block in a loop of its own;
            // the box is looked up again until it turns up as a child of the window.
            QTRY_VERIFY((box = window.findChild<QMessageBox *>(QStringLiteral("freeLetterConfirmation"))));
            QVERIFY2(box->text().contains(u'X'), qPrintable(box->text()));
            QCOMPARE(freed.count(), 0);
            const QString choice = confirm ? QStringLiteral("空ける") : QStringLiteral("やめる");
            for (QAbstractButton *answer : box->buttons()) {
                if (answer->text() == choice)
                    answer->click();
            }
            // Waits for the old box to be gone, or the next pass could find it instead of its own.
            QTRY_VERIFY(!window.findChild<QMessageBox *>(QStringLiteral("freeLetterConfirmation")));
        }
        QCOMPARE(freed.count(), 1);
        QCOMPARE(freed.at(0).at(0).toInt(), 24);
        // From the list's own menu too.
        QVERIFY(!list->actions().isEmpty());
        list->setCurrentRow(0);
        list->actions().first()->trigger();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = window.findChild<QMessageBox *>(QStringLiteral("freeLetterConfirmation"))));
        QVERIFY2(box->text().contains(u'C'), qPrintable(box->text()));
        box->reject();
    }
};

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(JoinWindowTest)
#include "join_window_test.moc"
