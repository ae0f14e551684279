/*
 * Builds the window that guests join from and fills it through two setters: setAddresses() puts
 * the first URL into the QR code and the address field and the rest into a label, while setSeats()
 * rebuilds the list of phones. The constructor ends by setting an empty list of seats, so the
 * placeholder shows from the start. No copy of the data is kept beside the widgets: address() and
 * seatTexts() read back what is displayed.
 */
#include "join_window.h"

#include "players.h"
#include "qr_code_view.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

constexpr qreal kTextPoints = 18;
constexpr qreal kAddressPoints = 24;

// Starts from the font the label takes from its parent and changes only the weight, so the size
// set on the window carries over. The parent owns the label.
QLabel *heading(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(buddy);
    return label;
}

} // namespace

JoinWindow::JoinWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("JoinWindow"));
    setWindowTitle(QStringLiteral("スマホで参加"));
    QFont font = this->font();
    font.setPointSizeF(kTextPoints);
    setFont(font);

    m_code = new QrCodeView(this);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setReadOnly(true);
    m_address->setAccessibleName(QStringLiteral("参加アドレス"));
    // A copy of the window's font, so only the size differs: 24 points against 18.
    QFont addressFont = font;
    addressFont.setPointSizeF(kAddressPoints);
    m_address->setFont(addressFont);
    m_others = new QLabel(this);
    m_others->setObjectName(QStringLiteral("otherAddresses"));
    m_others->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_others->setWordWrap(true);
    m_seats = new QListWidget(this);
    m_seats->setObjectName(QStringLiteral("seats"));
    m_seats->setAccessibleName(QStringLiteral("参加しているスマホ"));

    auto *hint
        = new QLabel(QStringLiteral("スマホのカメラでQRコードを読み取るか、ブラウザーでこのアドレスを開いてください。"
                                    "スマホはこのパソコンと同じネットワークにつないでください。"),
                     this);
    hint->setWordWrap(true);

    // The address across the whole width, so that it shows whole; the code and
    // the list of phones side by side below it.
    auto *lists = new QVBoxLayout;
    lists->addWidget(heading(QStringLiteral("参加しているスマホ"), m_seats, this));
    lists->addWidget(m_seats, 1);
    auto *below = new QHBoxLayout;
    below->addWidget(m_code, 3);
    below->addLayout(lists, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(heading(QStringLiteral("参加アドレス"), m_address, this));
    layout->addWidget(m_address);
    layout->addWidget(m_others);
    layout->addLayout(below, 1);
    resize(1100, 740);
    m_address->setFocus();
    setSeats({});
}

void JoinWindow::setAddresses(const QStringList &urls)
{
    // value(0) of an empty list is an empty string and mid(1) an empty list, so passing no
    // addresses clears the code, the field and the label.
    const QString first = urls.value(0);
    m_code->setText(first);
    m_address->setText(first);
    // Setting the text leaves the cursor at its end, which would scroll a long address to its
    // tail.
    m_address->setCursorPosition(0);
    const QStringList others = urls.mid(1);
    m_others->setText(others.isEmpty() ? QString() : QStringLiteral("ほかのアドレス: ") + others.join(u"、"));
    m_others->setHidden(others.isEmpty());
}

void JoinWindow::setSeats(const std::vector<PhoneSeat> &seats)
{
    m_seats->clear();
    for (const PhoneSeat &seat : seats) {
        const QString state = seat.connected ? QStringLiteral("接続中") : QStringLiteral("切断中");
        m_seats->addItem(QString(QLatin1Char(letterOf(seat.player))) + u'　' + state);
    }
    // The placeholder is an ordinary item, so seatTexts() returns one entry, not none, when nobody
    // has joined.
    if (seats.empty())
        m_seats->addItem(QStringLiteral("まだいません"));
}

QString JoinWindow::address() const
{
    return m_address->text();
}

QStringList JoinWindow::seatTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_seats->count(); ++i)
        texts.append(m_seats->item(i)->text());
    return texts;
}

void JoinWindow::closeEvent(QCloseEvent *event)
{
    // Qt deletes a delete-on-close window only after this handler, so the signal still has a
    // living sender.
    QWidget::closeEvent(event);
    emit closed();
}
