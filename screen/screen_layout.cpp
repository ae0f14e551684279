#include "screen_layout.h"

#include "screen_fonts.h"
#include "screen_texts.h"
#include "texts.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Colours: a dark room's screen, with the window's panel colours.
const QColor kBackground(0x1e, 0x22, 0x27);
const QColor kColumn(0x2c, 0x32, 0x39);
const QColor kNeutralPanel(0xe4, 0xe4, 0xe4);
const QColor kRunningPanel(192, 255, 255);
const QColor kFinishedPanel(255, 224, 192);
const QColor kDarkInk(Qt::black);
const QColor kLightInk(Qt::white);
const std::array<QColor, 3> kMedals = {QColor(0xff, 0xd5, 0x4a), QColor(0xd4, 0xda, 0xe0), QColor(0xe3, 0xa2, 0x68)};

// Proportions, in ems of a panel's main line unless said otherwise.
constexpr qreal kPad = 0.08;        // inside a panel
constexpr qreal kGap = 0.3;         // between a panel's texts
constexpr qreal kSubScale = 0.6;    // a panel's second line against its first
constexpr qreal kMargin = 0.012;    // of the height, round the screen and between parts
constexpr qreal kCellGap = 0.006;   // of the height, between panels
constexpr qreal kLetterRoom = 0.08; // beside a letter's ink
constexpr qreal kFit = 0.97;        // of a box's width that a text may take: room for its ink beyond its advance
constexpr qreal kReference = 100;   // the size at which texts are measured

// The parts' heights, in parts of the screen's height.
constexpr qreal kHeaderBand = 1.0 / 12;
constexpr qreal kTimeEm = 1.0 / 25 / 0.70; // an em whose digits stand over 1/25 of the height
constexpr qreal kPodiumFirstEm = 0.22;
constexpr qreal kPodiumEm = 1.0 / 8 / 0.70; // an em whose letters stand over 1/8 of the height
constexpr qreal kJoinColumn = 0.25;         // of the width at most
constexpr qreal kJoinColumnOfHeight = 0.4;  // and of the height
constexpr qreal kMaxPanelEm = 1.0 / 6;

// Every letter's ink, so that letters side by side share a baseline.
const QString kAllLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Texts measured at the reference size once each: the layout is made anew at
// a press, and must not hold up the presses after it.
struct Measured
{
    qreal advance = 0;
    QRectF ink;
};

const Measured &measured(const QFont &face, const QString &text)
{
    static QHash<QString, Measured> known;
    constexpr qsizetype kKnownAtMost = 4096; // an evening's results, and more
    const QString key = face.key() + QChar(0) + text;
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    if (known.size() >= kKnownAtMost)
        known.clear();
    const QFontMetricsF metrics(screen_fonts::sized(face, kReference));
    return *known.insert(key, {metrics.horizontalAdvance(text), metrics.tightBoundingRect(text)});
}

qreal perEm(const QFont &face, const QString &text)
{
    return measured(face, text).advance / kReference;
}

// A one-line text in a box at an em, smaller if it would not fit. Its
// baseline sits where the ink of the sample (the text itself unless given)
// stays inside the box.
SceneText line(SceneRole role, const QRectF &box, const QString &text, const QFont &face, qreal em,
               const QColor &colour, Qt::Alignment align, const QString &inkSample = {})
{
    const qreal width = perEm(face, text);
    if (width > 0)
        em = std::min(em, box.width() * kFit / width);
    em = std::floor(std::min(em, box.height() / ScreenLayout::kLine));
    const QRectF ink = measured(face, inkSample.isEmpty() ? text : inkSample).ink;
    const qreal inkTop = std::min(ink.top() / kReference, -ScreenLayout::kBaseline + 0.1);
    const qreal inkBottom = std::max(ink.bottom() / kReference, 0.0);
    // Room round the ink for antialiasing and the bold face's strokes.
    constexpr qreal kInkRoom = 0.02;
    if ((inkBottom - inkTop + 2 * kInkRoom) * em > box.height())
        em = std::floor(box.height() / (inkBottom - inkTop + 2 * kInkRoom));
    qreal baseline = (box.height() - ScreenLayout::kLine * em) / 2 + ScreenLayout::kBaseline * em;
    baseline = std::min(baseline, box.height() - (inkBottom + kInkRoom) * em);
    baseline = std::max(baseline, (-inkTop + kInkRoom) * em);
    SceneText placed{role, box, text, screen_fonts::sized(face, em), colour, align | Qt::AlignVCenter, 0, 0, {}, 0};
    placed.baseline = baseline;
    return placed;
}

// A text that wraps within its box's width, at an em or smaller until it
// fits the box's height.
SceneText wrapped(SceneRole role, const QRectF &box, const QString &text, const QFont &face, qreal em,
                  const QColor &colour)
{
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    for (; em > 4; em = std::floor(em * 0.92)) {
        const QFontMetricsF metrics(screen_fonts::sized(face, em));
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width() * kFit, 1e6), kFlags, text);
        if (needed.height() <= box.height() && needed.width() <= box.width() * kFit)
            break;
    }
    return {role, box, text, screen_fonts::sized(face, std::floor(em)), colour, Qt::Alignment(kFlags), 0, 0, {}, 0};
}

struct PanelLines
{
    QString main;
    QString sub;
    bool running = false;
};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

PanelLines linesOf(const ScreenPanel &panel, bool runningTimeShown)
{
    switch (panel.shows) {
    case ScreenPanel::Shows::Idle:
        return {fromUtf8(texts::kIdle), {}};
    case ScreenPanel::Shows::Ready:
        return {fromUtf8(texts::kReady), {}};
    case ScreenPanel::Shows::Running:
        if (runningTimeShown)
            return {{}, fromUtf8(texts::kRunning), true};
        return {fromUtf8(texts::kRunning), {}};
    case ScreenPanel::Shows::Measured:
        return {fromUtf8(texts::kMeasured), {}};
    case ScreenPanel::Shows::Result:
        break;
    }
    return {QString::fromStdString(panel.elapsed), QString::fromStdString(panel.difference)};
}

// The widths of a panel's parts, in ems: wide enough for every letter, for
// times of many hours, and for what the panels show now.
struct PanelWidths
{
    qreal letter = 0;
    qreal main = 0;
    qreal sub = 0;
};

PanelWidths widthsFor(const ScreenState &state, const QFont &face, const QFont &bold)
{
    PanelWidths widths;
    // A letter's ink may reach beyond its advance (a face made bold by the
    // platform, a wide W): the wider of the two, and room round it.
    for (int n = 1; n <= kPlayerCount; ++n) {
        const Measured &letter = measured(bold, QString(QLatin1Char(letterOf(n))));
        const qreal width = std::max(letter.advance, letter.ink.width());
        widths.letter = std::max(widths.letter, width / kReference + kLetterRoom);
    }
    for (const std::string_view word : {texts::kIdle, texts::kReady, texts::kRunning, texts::kMeasured})
        widths.main = std::max(widths.main, perEm(face, fromUtf8(word)));
    widths.main = std::max(widths.main, perEm(face, QStringLiteral("00000.000")));
    widths.sub = std::max(perEm(face, QStringLiteral("0000.000")), perEm(face, fromUtf8(texts::kRunning)));
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (!state.inPlay(n))
            continue;
        const PanelLines lines = linesOf(state.panels[n], state.runningTimeShown);
        widths.main = std::max(widths.main, perEm(face, lines.main));
        widths.sub = std::max(widths.sub, perEm(face, lines.sub));
    }
    return widths;
}

// A grid of panels: side by side in a row (inline), or the second line under the first.
struct Grid
{
    bool inlineLines = false;
    int columns = 1;
    int rows = 1;
    qreal em = 0;
};

QSizeF panelEms(PanelWidths widths, bool inlineLines)
{
    // Each box a little wider than its widest text, as line() leaves room.
    widths.letter /= kFit;
    widths.main /= kFit;
    widths.sub /= kFit;
    if (inlineLines)
        return {2 * kPad + widths.letter + kGap + widths.main + kGap + widths.sub * kSubScale,
                2 * kPad + ScreenLayout::kLine};
    return {2 * kPad + std::max(widths.letter + kGap + widths.main, widths.sub * kSubScale),
            2 * kPad + ScreenLayout::kLine * (1 + kSubScale)};
}

Grid bestGrid(int count, const QSizeF &area, const PanelWidths &widths, qreal gap, qreal maxEm)
{
    Grid best;
    for (const bool inlineLines : {false, true}) {
        const QSizeF ems = panelEms(widths, inlineLines);
        for (int columns = 1; columns <= count; ++columns) {
            const int rows = (count + columns - 1) / columns;
            const qreal cellWidth = (area.width() - (columns - 1) * gap) / columns;
            const qreal cellHeight = (area.height() - (rows - 1) * gap) / rows;
            const qreal em = std::min({cellWidth / ems.width(), cellHeight / ems.height(), maxEm});
            if (em > best.em)
                best = {inlineLines, columns, rows, em};
        }
    }
    return best;
}

class Builder
{
public:
    Builder(const ScreenState &state, const QSizeF &size)
        : m_state(state)
        , m_size(size)
        , m_face(screen_fonts::face(false))
        , m_bold(screen_fonts::face(true))
        , m_margin(kMargin * size.height())
    {
        m_scene.background = kBackground;
    }

    Scene build()
    {
        QRectF area(m_margin, m_margin, m_size.width() - 2 * m_margin, m_size.height() - 2 * m_margin);
        if (m_state.banner == Banner::Countdown) {
            if (m_state.joining.open)
                area.setRight(joiningColumn(area, joinWidth(kJoinColumns.front())) - m_margin);
            countdown(area);
            return std::move(m_scene);
        }
        if (m_state.resultsOut) {
            if (m_state.joining.open)
                area.setRight(joiningColumn(area, joinWidth(kJoinColumns.front())) - m_margin);
            results(area);
            return std::move(m_scene);
        }
        // The joining column and the banner take what the panels leave at
        // the size they must keep, as much as they may.
        const qreal needed = neededPanelEm();
        qreal join = 0;
        qreal band = 0;
        for (const qreal joinPart : kJoinColumns) {
            join = m_state.joining.open ? joinWidth(joinPart) : 0;
            for (const qreal bandPart : kBands) {
                band = m_state.banner == Banner::Started ? bandPart * height() + m_margin : 0;
                if (panelEm(panelArea(area, join, band)) >= needed)
                    break;
            }
            if (panelEm(panelArea(area, join, band)) >= needed)
                break;
        }
        if (m_state.joining.open)
            joiningColumn(area, join);
        if (m_state.banner == Banner::Started)
            started(QRectF(area.left(), area.top(), area.width() - (join > 0 ? join + m_margin : 0), band - m_margin));
        panels(panelArea(area, join, band));
        return std::move(m_scene);
    }

private:
    qreal height() const { return m_size.height(); }

    // The joining column's widths and the banner's heights to try, largest first.
    static constexpr std::array kJoinColumns = {1.0, 0.85, 0.7, 0.6, 0.5, 0.4};
    static constexpr std::array kBands = {1.0 / 8, 1.0 / 10, 1.0 / 12, 1.0 / 16, 1.0 / 22, 1.0 / 28, 1.0 / 36};

    qreal joinWidth(qreal part) const
    {
        return part * std::min(kJoinColumn * m_size.width(), kJoinColumnOfHeight * height());
    }

    QRectF panelArea(QRectF area, qreal join, qreal band) const
    {
        if (join > 0)
            area.setRight(area.right() - join - m_margin);
        area.setTop(area.top() + band);
        return area;
    }

    // The em at which letters and digits stand 1/25 of the height.
    qreal neededPanelEm() const
    {
        // The shorter of the letters' and the digits' ink.
        const qreal letters = measured(m_bold, kAllLetters).ink.top();
        const qreal digits = measured(m_face, QStringLiteral("0123456789")).ink.top();
        const qreal capHeight = std::min(-letters, -digits) / kReference;
        // A little over, for the pixels a glyph loses to rounding.
        return std::ceil(height() / 25 / capHeight * 1.02) + 2;
    }

    qreal panelEm(const QRectF &area) const
    {
        const int count = m_state.inPlayCount();
        if (count == 0)
            return kMaxPanelEm * height();
        return bestGrid(count, area.size(), widthsFor(m_state, m_face, m_bold), kCellGap * height(),
                        kMaxPanelEm * height())
            .em;
    }

    void add(SceneText text, int revealStep = 0)
    {
        text.revealStep = revealStep;
        m_scene.texts.push_back(std::move(text));
    }

    void countdown(const QRectF &area)
    {
        const int step = std::clamp(static_cast<int>(texts::kCountdown.size()) - m_state.secondsLeft, 0,
                                    static_cast<int>(texts::kCountdown.size()) - 1);
        const QString text = fromUtf8(texts::kCountdown[static_cast<std::size_t>(step)]);
        add(line(SceneRole::Banner, area, text, m_bold, area.height() * 0.7 / ScreenLayout::kLine, kLightInk,
                 Qt::AlignHCenter));
    }

    void started(const QRectF &band)
    {
        add(line(SceneRole::Banner, band, fromUtf8(texts::kStarted), m_bold, band.height() / ScreenLayout::kLine,
                 kLightInk, Qt::AlignHCenter));
    }

    void panels(const QRectF &area)
    {
        const PanelWidths widths = widthsFor(m_state, m_face, m_bold);
        const int count = m_state.inPlayCount();
        if (count == 0)
            return;
        const qreal gap = kCellGap * height();
        const Grid grid = bestGrid(count, area.size(), widths, gap, kMaxPanelEm * height());
        const QSizeF ems = panelEms(widths, grid.inlineLines);
        const qreal cellWidth = (area.width() - (grid.columns - 1) * gap) / grid.columns;
        const qreal cellHeight = ems.height() * grid.em;
        const qreal top = area.top() + (area.height() - grid.rows * cellHeight - (grid.rows - 1) * gap) / 2;
        int index = 0;
        for (int n = 1; n <= kPlayerCount; ++n) {
            if (!m_state.inPlay(n))
                continue;
            const int row = index / grid.columns;
            const int column = index % grid.columns;
            ++index;
            const QRectF cell(area.left() + column * (cellWidth + gap), top + row * (cellHeight + gap), cellWidth,
                              cellHeight);
            panel(n, cell, grid, widths);
        }
    }

    void panel(int player, const QRectF &cell, const Grid &grid, const PanelWidths &widths)
    {
        const ScreenPanel &shown = m_state.panels[player];
        m_scene.fills.push_back({cell, ScreenLayout::panelFill(shown.colour)});
        const qreal em = std::floor(grid.em);
        const qreal pad = kPad * grid.em;
        const qreal lineHeight = ScreenLayout::kLine * grid.em;
        const PanelLines lines = linesOf(shown, m_state.runningTimeShown);
        // A name line goes beside the letter once players have names.
        const QRectF letterBox(cell.left() + pad, cell.top() + pad, widths.letter * grid.em / kFit, lineHeight);
        // Centred: a letter's ink may reach beyond its advance (the hook of J).
        SceneText letter = line(SceneRole::Letter, letterBox, QString(QLatin1Char(letterOf(player))), m_bold, em,
                                kDarkInk, Qt::AlignHCenter, kAllLetters);
        letter.player = player;
        add(letter);

        const qreal mainLeft = letterBox.right() + kGap * grid.em;
        QRectF mainBox;
        QRectF subBox;
        if (grid.inlineLines) {
            mainBox = QRectF(mainLeft, letterBox.top(), widths.main * grid.em / kFit, lineHeight);
            const qreal subLeft = mainBox.right() + kGap * grid.em;
            subBox = QRectF(subLeft, letterBox.top(), cell.right() - pad - subLeft, lineHeight);
        } else {
            mainBox = QRectF(mainLeft, letterBox.top(), cell.right() - pad - mainLeft, lineHeight);
            subBox = QRectF(cell.left() + pad, mainBox.bottom(), cell.width() - 2 * pad, lineHeight * kSubScale);
        }
        SceneText main = line(SceneRole::Main, mainBox, lines.main, m_face, em, kDarkInk, Qt::AlignRight);
        if (lines.running) {
            main.runningSince = shown.startedAt;
            m_scene.running.push_back(m_scene.texts.size()); // the next text added
        }
        main.player = player;
        // The second line stands on the first's baseline when beside it.
        SceneText sub
            = line(SceneRole::Sub, subBox, lines.sub, m_face, std::floor(em * kSubScale), kDarkInk, Qt::AlignRight);
        if (grid.inlineLines)
            sub.baseline = main.baseline;
        sub.player = player;
        add(main);
        if (!lines.sub.isEmpty())
            add(sub);
    }

    void results(QRectF area)
    {
        const QRectF band(area.left(), area.top(), area.width(), kHeaderBand * height());
        add(line(SceneRole::Heading, band, screen_texts::kResults, m_bold, band.height() / ScreenLayout::kLine,
                 kLightInk, Qt::AlignHCenter));
        area.setTop(band.bottom() + m_margin);

        PerPlayer<int> byPlace{};
        int ranked = 0;
        for (int n = 1; n <= kPlayerCount; ++n) {
            const int place = m_state.panels[n].place;
            if (place >= 1 && place <= kPlayerCount) {
                byPlace[place] = n;
                ranked = std::max(ranked, place);
            }
        }
        if (ranked == 0) {
            add(line(SceneRole::Heading, area, screen_texts::kNobodyRanked, m_bold, kPodiumEm * height(), kLightInk,
                     Qt::AlignHCenter));
            return;
        }
        const qreal numberEm = kTimeEm * height();
        const qreal podiumHeight
            = ScreenLayout::kLine * (2 * numberEm + numberEm + kPodiumFirstEm * height()) + 2 * kPad * numberEm;
        const qreal columnWidth = (area.width() - 2 * m_margin) / 3;
        // Second on the left, first in the middle, third on the right.
        constexpr std::array kColumnPlaces = {2, 1, 3};
        for (int column = 0; column < 3; ++column) {
            const int place = kColumnPlaces[static_cast<std::size_t>(column)];
            const int player = byPlace[place];
            if (player == 0)
                continue;
            const qreal letterEm = (place == 1 ? kPodiumFirstEm : kPodiumEm) * height();
            // The lower places stand lower, as on a podium.
            const qreal drop = ScreenLayout::kLine * (kPodiumFirstEm * height() - letterEm);
            const QRectF box(area.left() + column * (columnWidth + m_margin), area.top() + drop, columnWidth,
                             podiumHeight - drop);
            podium(place, player, box, letterEm, numberEm);
        }
        QRectF rest(area.left(), area.top() + podiumHeight + m_margin, area.width(),
                    area.bottom() - area.top() - podiumHeight - m_margin);
        restList(byPlace, ranked, rest);
    }

    void podium(int place, int player, const QRectF &box, qreal letterEm, qreal numberEm)
    {
        const int step = place == 1 ? ScreenLayout::kFirstStep
                                    : (place == 2 ? ScreenLayout::kSecondStep : ScreenLayout::kThirdStep);
        m_scene.fills.push_back({box, kColumn, step});
        const QColor medal = kMedals[static_cast<std::size_t>(place - 1)];
        const qreal pad = kPad * numberEm;
        const qreal width = box.width() - 2 * pad;
        qreal top = box.top() + pad;
        auto next = [&top, &box, pad, width](qreal em) {
            const QRectF part(box.left() + pad, top, width, ScreenLayout::kLine * em);
            top += part.height();
            return part;
        };
        add(line(SceneRole::PodiumPlace, next(numberEm), screen_texts::placeLabel(place), m_bold, numberEm, medal,
                 Qt::AlignHCenter),
            step);
        SceneText letter = line(SceneRole::PodiumLetter, next(letterEm), QString(QLatin1Char(letterOf(player))), m_bold,
                                letterEm, medal, Qt::AlignHCenter);
        letter.player = player;
        add(letter, step);
        const ScreenPanel &shown = m_state.panels[player];
        SceneText elapsed = line(SceneRole::PodiumNumber, next(numberEm), QString::fromStdString(shown.elapsed), m_face,
                                 numberEm, kLightInk, Qt::AlignHCenter);
        elapsed.player = player;
        add(elapsed, step);
        SceneText difference = line(SceneRole::PodiumNumber, next(numberEm), QString::fromStdString(shown.difference),
                                    m_face, numberEm, kLightInk, Qt::AlignHCenter);
        difference.player = player;
        add(difference, step);
    }

    void restList(const PerPlayer<int> &byPlace, int ranked, const QRectF &area)
    {
        std::vector<std::pair<int, QString>> entries;
        qreal widest = 0;
        for (int place = 4; place <= ranked; ++place) {
            const int player = byPlace[place];
            if (player == 0)
                continue;
            const ScreenPanel &shown = m_state.panels[player];
            const QString text
                = QStringLiteral("%1  %2  %3  %4")
                      .arg(screen_texts::placeLabel(place), QString(QLatin1Char(letterOf(player))),
                           QString::fromStdString(shown.elapsed), QString::fromStdString(shown.difference));
            widest = std::max(widest, perEm(m_face, text));
            entries.emplace_back(player, text);
        }
        if (entries.empty() || area.height() <= 0)
            return;
        const auto count = static_cast<int>(entries.size());
        const qreal gap = m_margin;
        qreal bestEm = 0;
        int bestColumns = 1;
        for (int columns = 1; columns <= count; ++columns) {
            const int rows = (count + columns - 1) / columns;
            const qreal em = std::min({(area.width() - (columns - 1) * gap) / columns / widest,
                                       area.height() / rows / ScreenLayout::kLine, kTimeEm * height()});
            if (em > bestEm) {
                bestEm = em;
                bestColumns = columns;
            }
        }
        const qreal columnWidth = (area.width() - (bestColumns - 1) * gap) / bestColumns;
        const int rows = (count + bestColumns - 1) / bestColumns;
        const qreal lineHeight = area.height() / rows;
        for (int k = 0; k < count; ++k) {
            // Rows a little apart, so that no two boxes meet.
            // Down each column first, as a list reads.
            const QRectF box(area.left() + (k / rows) * (columnWidth + gap), area.top() + (k % rows) * lineHeight,
                             columnWidth, lineHeight * 0.98);
            SceneText entry = line(SceneRole::RestLine, box, entries[static_cast<std::size_t>(k)].second, m_face,
                                   std::floor(bestEm), kLightInk, Qt::AlignLeft);
            entry.player = entries[static_cast<std::size_t>(k)].first;
            add(entry, ScreenLayout::kRestStep);
        }
    }

    // Lays out the joining column at the right; returns its left edge.
    qreal joiningColumn(const QRectF &area, qreal width)
    {
        const QRectF column(area.right() - width, area.top(), width, area.height());
        m_scene.fills.push_back({column, kColumn});
        const qreal pad = m_margin;
        const qreal inner = width - 2 * pad;
        qreal top = column.top() + pad;
        const qreal headingEm = 0.05 * height();
        const QRectF heading(column.left() + pad, top, inner, ScreenLayout::kLine * headingEm);
        add(line(SceneRole::Heading, heading, screen_texts::kJoinHeading, m_bold, headingEm, kLightInk,
                 Qt::AlignHCenter));
        top = heading.bottom() + pad;
        const PhoneJoining &joining = m_state.joining;
        if (!joining.address.empty()) {
            const qreal side = std::min(inner, 0.45 * height());
            m_scene.qrBox = QRectF(column.left() + (width - side) / 2, top, side, side);
            top += side + pad;
            // On two lines where the column is narrow.
            const qreal addressEm = 0.035 * height();
            const QRectF address(column.left() + pad, top, inner, 2 * ScreenLayout::kLine * addressEm);
            add(wrapped(SceneRole::Joining, address, QString::fromStdString(joining.shortAddress), m_face, addressEm,
                        kLightInk));
            top = address.bottom() + pad;
        }
        QString letters;
        for (int n = 1; n <= kPlayerCount; ++n) {
            if (joining.held[n])
                letters += (letters.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char(letterOf(n));
        }
        const QString joined = letters.isEmpty() ? screen_texts::kNobodyJoined : screen_texts::kJoined + letters;
        const qreal rest = column.bottom() - pad - top;
        const QRectF wifi(column.left() + pad, top, inner, (rest - pad) * 0.45);
        add(wrapped(SceneRole::Joining, wifi, screen_texts::kSameWifi, m_face, 0.032 * height(), kLightInk));
        const QRectF joinedBox(column.left() + pad, wifi.bottom() + pad, inner, (rest - pad) * 0.55);
        add(wrapped(SceneRole::Joining, joinedBox, joined, m_bold, 0.04 * height(), kLightInk));
        return column.left();
    }

    const ScreenState &m_state;
    QSizeF m_size;
    QFont m_face;
    QFont m_bold;
    qreal m_margin;
    Scene m_scene;
};

} // namespace

QColor ScreenLayout::panelFill(PanelColour colour)
{
    switch (colour) {
    case PanelColour::Running:
        return kRunningPanel;
    case PanelColour::Finished:
        return kFinishedPanel;
    case PanelColour::Neutral:
        break;
    }
    return kNeutralPanel;
}

Scene ScreenLayout::scene(const ScreenState &state, const QSizeF &size)
{
    return Builder(state, size).build();
}
