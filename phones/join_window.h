#pragma once

#include "phone_room.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QrCodeView;

// The window through which guests join from their phones: the join address as
// a large QR code and as selectable text, the computer's other addresses, and
// the joined phones with their letters and whether each is connected. Sized
// and lettered to be read from across a room.
class JoinWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit JoinWindow(QWidget *parent = nullptr);

    // The addresses as http://address:port/token, the first the one to join by.
    void setAddresses(const QStringList &urls);
    void setSeats(const std::vector<PhoneSeat> &seats);

    QString address() const;
    QStringList seatTexts() const;

signals:
    void closed();
    // The host asked to free a phone's letter.
    void freeLetterRequested(int player);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QrCodeView *m_code = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_others = nullptr;
    QListWidget *m_seats = nullptr;
};
