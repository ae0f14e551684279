#include "main_window.h"

#include "accessibility.h"
#include "announcer.h"
#include "form_layout.h"
#include "game_state.h"
#include "key_press_clock.h"
#include "lower_lines.h"
#include "option_box.h"
#include "panel_colours.h"
#include "panel_frame.h"
#include "panel_line.h"
#include "players.h"
#include "popup_keys.h"
#include "prepare_button.h"
#include "press_sink.h"
#include "push_button.h"
#include "qt_text.h"
#include "target_edit.h"
#include "target_slider.h"
#include "target_text.h"
#include "texts.h"
#include "widget_controls.h"
#include "window_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <limits>

namespace {

constexpr int kSliderMinimum = 1;
constexpr int kSliderMaximum = 180;
constexpr int kSliderInitial = 30;
constexpr int kCountdownIntervalMs = 1000;
constexpr Qt::WindowStates kResizingStates = Qt::WindowMaximized | Qt::WindowFullScreen;

QFont japaneseGothic(qreal pointSize, bool bold)
{
    QFont font;
    // The design face first (Windows' Japanese supplemental fonts), then the
    // gothics every Windows has, then those of the other platforms.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Yu Gothic UI"),
                      QStringLiteral("Meiryo UI"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Hiragino Kaku Gothic ProN")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// A running time changes every millisecond, but a screen shows it only once a
// frame, and digits that change 50 times a second already read as a smooth
// count: a little more than that costs far less than the screen's every frame.
constexpr int kRunningDisplayIntervalMs = 19;

template<typename Label = QLabel>
Label *makeLabel(QWidget *parent, const QString &name, const QRect &geometry, const QString &text = {})
{
    auto *label = new Label(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // A fixed size spares the parent a layout request at every change of text.
    label->setFixedSize(geometry.size());
    return label;
}

} // namespace

MainWindow::MainWindow(KeyPressClock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_clock(clock)
{
    installAccessibleInterfaces(staticMetaObject);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(window_texts::kTitle);
    QIcon icon;
    for (const QFileInfo &file : QDir(QStringLiteral(":/icons")).entryInfoList())
        icon.addFile(file.filePath());
    setWindowIcon(icon);
    setFixedSize(form_layout::kClientSize);

    buildPanels();
    buildOptions();
    buildResults();
    buildTargetEntry();
    buildButtonsAndTimers();
    buildNotes();
    setFocusOrder();

    m_controls = std::make_unique<WidgetControls>(m_widgets, [this] { beep(); });
    connectEvents();
    m_widgets.prepareButton->setFocus();
}

MainWindow::~MainWindow() = default;

Controls &MainWindow::controls()
{
    return *m_controls;
}

void MainWindow::play(GameState &game, PressSink &presses)
{
    m_presses = &presses;
    connect(m_widgets.prepareButton, &QPushButton::clicked, this, [&game] { game.prepareRound(); });
    connect(m_widgets.resultsButton, &QPushButton::clicked, this, [&game] { game.showResults(); });
    connect(m_widgets.runningTimer, &QTimer::timeout, this, [&game] { game.liveTick(); });
    connect(m_widgets.countdownTimer, &QTimer::timeout, this, [&game] { game.countdownTick(); });
    game.startUp();
}

void MainWindow::keyDown(int keyCode, quint64 timestamp)
{
    // Every key-down is stamped, so that stamps never run backwards.
    const std::int64_t pressTime = m_clock.keyPressTime(timestamp);
    const int player = playerForKey(keyCode);
    if (player != 0 && m_presses)
        m_presses->press(PressSource::Keyboard, player, pressTime);
}

void MainWindow::showPlayedFromPhone(int player, bool fromPhone)
{
    if (player >= 1 && player <= kPlayerCount)
        static_cast<PanelFrame *>(m_widgets.panels[player])->setPlayedFromPhone(fromPhone);
}

void MainWindow::showTakenLate(int player, PressTaken taken)
{
    if (player >= 1 && player <= kPlayerCount)
        static_cast<PanelFrame *>(m_widgets.panels[player])->setTakenLate(taken);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key opens it wherever the focus is.
    const QWidget *child = event->reason() == QContextMenuEvent::Mouse ? childAt(event->pos()) : nullptr;
    const bool onControl = child && child->focusPolicy() != Qt::NoFocus;
    if (actions().isEmpty() || onControl) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addActions(actions());
    // The menu holds the keyboard while it is open; the players' keys still
    // reach the game, as long as they would without the menu.
    PopupKeys keys([this](int keyCode, quint64 timestamp) { keyDown(keyCode, timestamp); });
    if (focusWidget() == m_widgets.prepareButton) {
        menu.installEventFilter(&keys);
        // An open submenu holds the keyboard in its turn.
        for (const QAction *action : actions()) {
            if (QMenu *submenu = action->menu())
                submenu->installEventFilter(&keys);
        }
    }
    menu.exec(event->globalPos());
}

void MainWindow::showFontNote(const QString &text)
{
    m_fontNote->setText(text);
    m_fontNote->show();
}

void MainWindow::beep()
{
    QApplication::beep();
    emit beeped();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fixed size is a hint; where a platform resizes regardless, undo it.
    if (size() != form_layout::kClientSize && !isMinimized())
        resize(form_layout::kClientSize);
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A window manager may maximise or go full screen without changing the
    // size (it stays fixed), leaving a frameless window in the corner: undo it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & kResizingStates))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~kResizingStates); });
}

void MainWindow::buildPanels()
{
    for (int n = 1; n <= kPlayerCount; ++n) {
        const QString index = QString::number(n);
        auto *frame = new PanelFrame(QString(QLatin1Char(letterOf(n))), form_layout::kUpperLine.top(), this);
        frame->setObjectName(QStringLiteral("Frame1(%1)").arg(index));
        frame->setGeometry(form_layout::panel(n));
        frame->setPalette(panel_colours::withPanelColours(frame->palette())); // the lines inherit it
        m_widgets.panels[n] = frame;
        m_widgets.upperLines[n]
            = makeLabel<PanelLine>(frame, QStringLiteral("Label1(%1)").arg(index), form_layout::kUpperLine);
        m_widgets.lowerLines[n]
            = makeLabel<PanelLine>(frame, QStringLiteral("Label2(%1)").arg(index), form_layout::kLowerLine);
        // What the lower line shows, LowerLines paints over it; its label
        // carries the text for screen readers, and a change repaints nothing.
        m_widgets.lowerLines[n]->setUpdatesEnabled(false);
        m_widgets.lowerLines[n]->setAttribute(Qt::WA_OpaquePaintEvent, false);
        frame->setAutoFillBackground(true); // the lines fill their own
        for (QWidget *part : m_widgets.panelParts(n))
            part->setBackgroundRole(panel_colours::roleOf(PanelColour::Neutral));
    }
    // Over the panels, painting what their lower lines show.
    QList<QRect> lowerLines;
    for (int n = 1; n <= kPlayerCount; ++n)
        lowerLines.append(form_layout::kLowerLine.translated(form_layout::panel(n).topLeft()));
    auto *surface = new LowerLines(lowerLines, this);
    surface->setObjectName(QStringLiteral("LowerLines"));
    surface->setPalette(panel_colours::withPanelColours(surface->palette()));
    for (int n = 1; n <= kPlayerCount; ++n)
        surface->setLineBackground(n, panel_colours::roleOf(PanelColour::Neutral));
    surface->raise();
    m_widgets.lowerLineSurface = surface;
}

void MainWindow::buildOptions()
{
    // Each box shows no text of its own; the label beside it names it, and
    // clicking the label changes nothing.
    auto makeOption = [this](const QString &boxName, const QRect &boxGeometry, const QString &labelName,
                             const QRect &labelGeometry, const QString &text) {
        auto *box = new OptionBox(this);
        box->setObjectName(boxName);
        box->setGeometry(boxGeometry);
        box->setAccessibleName(text);
        makeLabel(this, labelName, labelGeometry, text);
        return box;
    };
    using namespace form_layout;
    m_widgets.hideResults = makeOption(QStringLiteral("Check2"), kHideResultsBox, QStringLiteral("Label3"),
                                       kHideResultsLabel, window_texts::kHideResults);
    m_widgets.runningTime = makeOption(QStringLiteral("Check4"), kRunningTimeBox, QStringLiteral("Label7"),
                                       kRunningTimeLabel, window_texts::kRunningTime);
    m_widgets.colourPanels = makeOption(QStringLiteral("Check3"), kColourPanelsBox, QStringLiteral("Label5"),
                                        kColourPanelsLabel, window_texts::kColourPanels);
    m_widgets.simultaneousStart = makeOption(QStringLiteral("Check5"), kSimultaneousBox, QStringLiteral("Label8"),
                                             kSimultaneousLabel, window_texts::kSimultaneousStart);
    m_widgets.colourPanels->setChecked(true);
}

void MainWindow::buildResults()
{
    const QRect geometries[]
        = {form_layout::kFirstPlace, form_layout::kSecondPlace, form_layout::kThirdPlace, form_layout::kRestPlaces};
    for (std::size_t i = 0; i < m_widgets.resultBoxes.size(); ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 2));
        box->setGeometry(geometries[i]);
        box->setAccessibleName(toQString(texts::kPlaces[i]));
        box->hide();
        m_widgets.resultBoxes[i] = box;
    }
    m_widgets.resultBoxes[0]->setFont(japaneseGothic(20.25, false));

    // The design's 36-point face fits its 49-pixel label; a face whose lines are
    // taller gets a label tall enough for them, about the same centre, so
    // that no glyph is clipped. The label paints no background of its own.
    const QFont bannerFont = japaneseGothic(36, true);
    QRect banner = form_layout::kBanner;
    const int lineHeight = QFontMetrics(bannerFont).height();
    if (lineHeight > banner.height())
        banner.adjust(0, -(lineHeight - banner.height() + 1) / 2, 0, (lineHeight - banner.height() + 1) / 2);
    m_widgets.banner = makeLabel(this, QStringLiteral("Label9"), banner);
    m_widgets.banner->setFont(bannerFont);
}

void MainWindow::buildTargetEntry()
{
    QLabel *caption = makeLabel(this, QStringLiteral("Label4"), form_layout::kTargetLabel, window_texts::kTarget);

    m_slider = new TargetSlider(this);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    m_slider->setGeometry(form_layout::kTargetSlider);
    m_slider->setRange(kSliderMinimum, kSliderMaximum);
    m_slider->setValue(kSliderInitial);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(10);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    m_slider->setAccessibleName(window_texts::kTarget);

    auto *box = new TargetEdit(QString::number(kSliderInitial), this);
    box->setObjectName(QStringLiteral("Text1"));
    box->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own
    box->setGeometry(form_layout::kTargetBox);
    box->setAccessibleName(window_texts::kTarget);
    caption->setBuddy(box);
    m_widgets.targetBox = box;

    makeLabel(this, QStringLiteral("Label6"), form_layout::kTargetUnit, window_texts::kTargetUnit);
}

void MainWindow::buildButtonsAndTimers()
{
    auto *prepare = new PrepareButton(toQString(texts::kIdle), this);
    prepare->setObjectName(QStringLiteral("Command1"));
    prepare->setGeometry(form_layout::kPrepareButton);
    m_widgets.prepareButton = prepare;

    m_widgets.resultsButton = new PushButton(window_texts::kResults, this);
    m_widgets.resultsButton->setObjectName(QStringLiteral("Command2"));
    m_widgets.resultsButton->setGeometry(form_layout::kResultsButton);

    m_widgets.runningTimer = new QTimer(this);
    m_widgets.runningTimer->setObjectName(QStringLiteral("Timer1"));
    m_widgets.runningTimer->setInterval(kRunningDisplayIntervalMs);

    m_widgets.countdownTimer = new QTimer(this);
    m_widgets.countdownTimer->setObjectName(QStringLiteral("Timer2"));
    m_widgets.countdownTimer->setInterval(kCountdownIntervalMs);
    m_widgets.countdownTimer->setTimerType(Qt::PreciseTimer);
}

void MainWindow::setFocusOrder()
{
    const QWidgetList order = {m_widgets.prepareButton,  m_slider,
                               m_widgets.targetBox,      m_widgets.resultBoxes[0],
                               m_widgets.resultsButton,  m_widgets.hideResults,
                               m_widgets.resultBoxes[1], m_widgets.resultBoxes[2],
                               m_widgets.resultBoxes[3], m_widgets.colourPanels,
                               m_widgets.runningTime,    m_widgets.simultaneousStart};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::buildNotes()
{
    // Neither note is a control of the design: each sits in free space of
    // the client area and moves nothing.
    auto *targetNote = makeLabel(this, QStringLiteral("TargetNote"), form_layout::kTargetNote);
    targetNote->setWordWrap(true);
    targetNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    targetNote->hide();
    m_widgets.targetNote = targetNote;

    // Shown when no font can show Japanese: in the application's own font,
    // whose Latin letters every system can show.
    m_fontNote = makeLabel(this, QStringLiteral("FontNote"), form_layout::kFontNote);
    QFont noteFont = QApplication::font();
    noteFont.setPixelSize(11);
    m_fontNote->setFont(noteFont);
    m_fontNote->setWordWrap(true);
    m_fontNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fontNote->hide();

    m_widgets.announcer = new Announcer(this);
}

void MainWindow::connectEvents()
{
    PrepareButton *prepare = m_widgets.prepareButton;
    connect(prepare, &PrepareButton::keyDown, this, &MainWindow::keyDown);
    connect(prepare, &PrepareButton::focusLeft, this, [this] { m_controls->setPrepareCaption(texts::kIdle); });

    TargetEdit *box = m_widgets.targetBox;
    // The slider writes a whole number in range: a refusal of the box's
    // earlier content no longer holds.
    auto writeSliderValue = [this, box] {
        box->setText(QString::number(m_slider->value()));
        m_widgets.targetNote->hide();
    };
    connect(m_slider, &QSlider::valueChanged, box, writeSliderValue);
    connect(m_slider, &TargetSlider::clicked, box, writeSliderValue);
    connect(box, &QLineEdit::textEdited, this, &MainWindow::targetEdited);
    connect(box, &TargetEdit::characterRefused, this, &MainWindow::beep);
}

void MainWindow::targetEdited(const QString &text)
{
    // The slider follows a whole number in its range; the box keeps what was typed.
    const auto seconds = parseWholeSeconds(text.toStdString());
    if (seconds && *seconds >= kSliderMinimum && *seconds <= kSliderMaximum) {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(*seconds);
    }
}
