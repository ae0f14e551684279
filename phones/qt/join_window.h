#pragma once

#include "phone_seat.h"

#include <QWidget>

#include <vector>

class Clock;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QrCodeView;

// The address of the addresses (as setAddresses takes them) that phones join
// by, and its shorter form to type; empty when there is none.
QString joinAddressOf(const QStringList &urls);
QString typedAddressOf(const QString &url);

// The window through which guests join from their phones: the join address as
// a large QR code, as selectable text and in a shorter form to type, the
// computer's other addresses a phone can reach, and the joined phones with
// their letters and when each was last heard; the host may free a phone's
// letter. Sized and lettered to be read from across a room.
class JoinWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit JoinWindow(QWidget *parent = nullptr);

    // The addresses as http://address:port/token, the first the one to join
    // by. Loopback and link-local addresses, which no phone reaches, are left
    // out unless there is no other; then the window says so.
    void setAddresses(const QStringList &urls);
    // Why nothing listens: the window shows it instead of an address, until
    // addresses are set again.
    void setListenError(const QString &error);
    void setSeats(const std::vector<PhoneSeat> &seats);
    // The game's clock, against which the seats' last-heard times are read.
    void setClock(Clock &clock);

    QString address() const;
    QString typedAddress() const;
    QStringList seatTexts() const;

signals:
    void closed();
    // The host asked, and confirmed, that a phone's letter be freed.
    void freeLetterRequested(int player);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showSeats();
    void askToFree();
    void updateSeatTimer();
    int selectedPlayer() const;

    Clock *m_clock = nullptr;
    std::vector<PhoneSeat> m_seatList;
    QrCodeView *m_code = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_typed = nullptr;
    QLabel *m_typedLabel = nullptr;
    QLabel *m_others = nullptr;
    QLabel *m_note = nullptr;
    QListWidget *m_seats = nullptr;
    QPushButton *m_free = nullptr;
    QTimer *m_seatTimer = nullptr; // the seats' "N s ago", while the window shows and phones sit
};
