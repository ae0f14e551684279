/*
 * Shows guests where to connect and the host which phones have joined. setAddresses and
 * setListenError switch the upper part between the two states of listening: the first fills and
 * shows the code and address fields, the second hides them and uses the note instead. The list is
 * redrawn whole from m_seatList by showSeats, after new seats, a new clock or a tick of the timer,
 * and keeps the selected player across the redraw. Freeing a letter goes from the selection
 * through a confirmation box to freeLetterRequested; nothing here changes a seat itself.
 */
#include "join_window.h"

#include "clock.h"
#include "phone_address.h"
#include "players.h"
#include "qr_code_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

constexpr qreal kTextPoints = 18;
constexpr qreal kAddressPoints = 24;
constexpr qreal kTypedPoints = 20;
// A phone heard from within this long is simply connected; after it, the window says how long.
constexpr std::int64_t kQuietMicros = 5'000'000;
constexpr int kSeatRefreshMs = 1000;

const QString kNone = QStringLiteral("まだいません");
const QString kConnected = QStringLiteral("接続中");
const QString kAway = QStringLiteral("切断中");
const QString kQuietFor = QStringLiteral("（%1秒前から応答なし）");
const QString kTypedHeading = QStringLiteral("入力するなら");
const QString kOthers = QStringLiteral("ほかのアドレス: ");
const QString kNoNetwork = QStringLiteral("このパソコンはスマホとつながるネットワークにつながっていないようです。"
                                          "スマホと同じWi-Fiにつないでから、この画面を開き直してください。");
const QString kCannotListen = QStringLiteral("スマホからの参加を受け付けられません: %1");
const QString kFree = QStringLiteral("文字を空ける…");
const QString kFreeQuestion = QStringLiteral("%1の文字を空けますか？");
const QString kFreeDetail = QStringLiteral("%1を使っているスマホは文字を選び直すことになります。");
const QString kFreeYes = QStringLiteral("空ける");
const QString kFreeNo = QStringLiteral("やめる");

QLabel *heading(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(buddy);
    return label;
}

// Whether a phone on the network could reach the address.
bool reachable(const QUrl &url)
{
    // Only a numeric host counts: a name such as "localhost" parses to a null address and is taken
    // as unreachable.
    const QHostAddress host(url.host());
    return !host.isNull() && !host.isLoopback() && !host.isLinkLocal();
}

// The same address with the token in its typed form.
QString typedForm(const QUrl &url)
{
    // The path starts with a slash: "/abc" gives the token "abc".
    const QString token = url.path().mid(1);
    const std::string typed = typedToken(token.toStdString());
    if (typed.empty())
        return url.toString();
    QUrl shorter = url;
    shorter.setPath(QLatin1Char('/') + QString::fromStdString(typed));
    return shorter.toString();
}

} // namespace

QString joinAddressOf(const QStringList &urls)
{
    for (const QString &url : urls) {
        if (reachable(QUrl(url)))
            return url;
    }
    return urls.value(0);
}

QString typedAddressOf(const QString &url)
{
    return url.isEmpty() ? QString() : typedForm(QUrl(url));
}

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
    QFont addressFont = font;
    addressFont.setPointSizeF(kAddressPoints);
    m_address->setFont(addressFont);
    m_typed = new QLineEdit(this);
    m_typed->setObjectName(QStringLiteral("typedAddress"));
    m_typed->setReadOnly(true);
    m_typed->setAccessibleName(kTypedHeading);
    QFont typedFont = font;
    typedFont.setPointSizeF(kTypedPoints);
    m_typed->setFont(typedFont);
    m_typedLabel = new QLabel(kTypedHeading, this);
    m_typedLabel->setBuddy(m_typed);
    m_others = new QLabel(this);
    m_others->setObjectName(QStringLiteral("otherAddresses"));
    m_others->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_others->setWordWrap(true);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("listenNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_note->hide();
    m_seats = new QListWidget(this);
    m_seats->setObjectName(QStringLiteral("seats"));
    m_seats->setAccessibleName(QStringLiteral("参加しているスマホ"));
    // With this policy the list's own actions make up its context menu, so freeAction needs no
    // menu code.
    m_seats->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_free = new QPushButton(kFree, this);
    m_free->setObjectName(QStringLiteral("freeLetter"));
    m_free->setEnabled(false);
    auto *freeAction = new QAction(kFree, m_seats);
    m_seats->addAction(freeAction);
    m_seatTimer = new QTimer(this);
    m_seatTimer->setInterval(kSeatRefreshMs);
    connect(m_seatTimer, &QTimer::timeout, this, &JoinWindow::showSeats);
    connect(m_free, &QPushButton::clicked, this, &JoinWindow::askToFree);
    connect(freeAction, &QAction::triggered, this, &JoinWindow::askToFree);
    // Player 0 means no phone is selected. This also runs while showSeats rebuilds the list.
    connect(m_seats, &QListWidget::currentRowChanged, this, [this, freeAction] {
        m_free->setEnabled(selectedPlayer() != 0);
        freeAction->setEnabled(selectedPlayer() != 0);
    });

    auto *hint
        = new QLabel(QStringLiteral("スマホのカメラでQRコードを読み取るか、ブラウザーでこのアドレスを開いてください。"
                                    "スマホはこのパソコンと同じネットワークにつないでください。"),
                     this);
    hint->setWordWrap(true);

    // The address across the whole width, so that it shows whole; the code and
    // the list of phones side by side below it.
    auto *typedRow = new QHBoxLayout;
    typedRow->addWidget(m_typedLabel);
    typedRow->addWidget(m_typed, 1);
    auto *lists = new QVBoxLayout;
    lists->addWidget(heading(QStringLiteral("参加しているスマホ"), m_seats, this));
    lists->addWidget(m_seats, 1);
    lists->addWidget(m_free);
    auto *below = new QHBoxLayout;
    below->addWidget(m_code, 3);
    below->addLayout(lists, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(heading(QStringLiteral("参加アドレス"), m_address, this));
    layout->addWidget(m_address);
    layout->addLayout(typedRow);
    layout->addWidget(m_others);
    layout->addWidget(m_note);
    layout->addLayout(below, 1);
    resize(1100, 740);
    m_address->setFocus();
    setSeats({});
}

void JoinWindow::setAddresses(const QStringList &urls)
{
    QStringList shown;
    for (const QString &url : urls) {
        if (reachable(QUrl(url)))
            shown.append(url);
    }
    const bool unreachable = shown.isEmpty() && !urls.isEmpty();
    if (shown.isEmpty())
        shown = urls;
    const QString first = shown.value(0);
    m_code->setText(first);
    m_code->show();
    m_address->setText(first);
    // setText leaves the cursor at the end; moving it back makes a long address show from its
    // start.
    m_address->setCursorPosition(0);
    m_address->show();
    m_typed->setText(first.isEmpty() ? QString() : typedForm(QUrl(first)));
    m_typed->setCursorPosition(0);
    m_typed->setHidden(first.isEmpty());
    m_typedLabel->setHidden(first.isEmpty());
    const QStringList others = shown.mid(1);
    m_others->setText(others.isEmpty() ? QString() : kOthers + others.join(u"、"));
    m_others->setHidden(others.isEmpty());
    // The note is shared with setListenError, so this also wipes an old listening error.
    m_note->setText(unreachable ? kNoNetwork : QString());
    m_note->setHidden(!unreachable);
}

void JoinWindow::setListenError(const QString &error)
{
    m_note->setText(kCannotListen.arg(error));
    m_note->show();
    for (QWidget *part : std::initializer_list<QWidget *>{m_code, m_address, m_typed, m_typedLabel, m_others})
        part->hide();
}

void JoinWindow::setSeats(const std::vector<PhoneSeat> &seats)
{
    m_seatList = seats;
    showSeats();
    updateSeatTimer();
}

void JoinWindow::setClock(Clock &clock)
{
    // Only the pointer is kept, so the clock must live as long as the window uses it. Seats given
    // earlier are redrawn, now with their quiet times.
    m_clock = &clock;
    showSeats();
    updateSeatTimer();
}

void JoinWindow::showSeats()
{
    // Read before clear() destroys the items. The player is remembered, not the row, since seats
    // may come and go between redraws.
    const int selected = selectedPlayer();
    const std::optional<std::int64_t> now = m_clock ? std::optional(m_clock->now()) : std::nullopt;
    m_seats->clear();
    for (const PhoneSeat &seat : m_seatList) {
        QString text = QString(QLatin1Char(letterOf(seat.player))) + u'　' + (seat.connected ? kConnected : kAway);
        // A phone last heard 7.4 seconds ago reads as 7, since the division drops the fraction; at
        // 4.9 seconds nothing is added.
        if (now && *now - seat.lastHeardMicros >= kQuietMicros)
            text += kQuietFor.arg((*now - seat.lastHeardMicros) / 1'000'000);
        auto *item = new QListWidgetItem(text, m_seats);
        // Set before the item becomes current, because the row-change handler reads the player
        // from it.
        item->setData(Qt::UserRole, seat.player);
        if (seat.player == selected)
            m_seats->setCurrentItem(item);
    }
    if (m_seatList.empty()) {
        auto *item = new QListWidgetItem(kNone, m_seats);
        // Without flags the row cannot be selected, and it carries no player.
        item->setFlags(Qt::NoItemFlags);
    }
    m_free->setEnabled(selectedPlayer() != 0);
}

void JoinWindow::updateSeatTimer()
{
    const bool wanted = isVisible() && m_clock && !m_seatList.empty();
    // start() on a running timer would begin its interval afresh, so frequent setSeats calls would
    // keep putting the timeout off.
    if (wanted && !m_seatTimer->isActive())
        m_seatTimer->start();
    else if (!wanted)
        m_seatTimer->stop();
}

int JoinWindow::selectedPlayer() const
{
    const QListWidgetItem *item = m_seats->currentItem();
    // Missing data converts to 0, so the placeholder row counts as no selection; player numbers
    // start at 1.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void JoinWindow::askToFree()
{
    // The player is fixed here and captured below: the list may be rebuilt, and the selection
    // moved, while the question is open.
    const int player = selectedPlayer();
    if (player == 0)
        return;
    const QString letter(QLatin1Char(letterOf(player)));
    auto *box
        = new QMessageBox(QMessageBox::Question, windowTitle(), kFreeQuestion.arg(letter), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("freeLetterConfirmation"));
    box->setInformativeText(kFreeDetail.arg(letter));
    QPushButton *yes = box->addButton(kFreeYes, QMessageBox::DestructiveRole);
    // Enter and Escape both land on the refusal, so a letter is freed only by choosing to.
    box->setDefaultButton(box->addButton(kFreeNo, QMessageBox::RejectRole));
    // open() returns at once, so the box must dispose of itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, yes, player](QAbstractButton *button) {
        if (button == yes)
            emit freeLetterRequested(player);
    });
    box->open();
}

QString JoinWindow::address() const
{
    return m_address->text();
}

QString JoinWindow::typedAddress() const
{
    return m_typed->text();
}

QStringList JoinWindow::seatTexts() const
{
    QStringList texts;
    // With no phones this gives the placeholder row's text, not an empty list.
    for (int i = 0; i < m_seats->count(); ++i)
        texts.append(m_seats->item(i)->text());
    return texts;
}

void JoinWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void JoinWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Seats or a clock set before the window was shown could not start the timer; this does.
    updateSeatTimer();
}

void JoinWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateSeatTimer();
}
