/*
 * Turns the command line into the three settings that a run of the benchmark reads. Qt's parser
 * deals with the syntax, and the group's name is then checked by hand against a fixed list.
 */
#include "bench_options.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

BenchOptions BenchOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures the game's window under X: its clocks, key presses, the running display, idling and start-up."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Fewer samples and shorter spans."));
    // The last argument makes the option take a value, but Qt only shows it in the help; a new
    // group has to go into the list below too.
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral(
            "Only one group of figures; phones: the keyboard's beside phone play, driven on stdin and stdout; keys: "
            "the idle cost and the timed rounds."),
        QStringLiteral("display|start|startup|phones|keys"));
    const QCommandLineOption roomScreen(
        QStringLiteral("room-screen"),
        QStringLiteral("With the room's screen open, full screen on a second screen (or over the window's screen "
                       "when there is one); its display cost is then set beside the cheapest Qt Widgets design of "
                       "that screen."));
    parser.addOption(quick);
    parser.addOption(only);
    parser.addOption(roomScreen);
    // Skips the first argument as the program's name, and ends the process itself on --help or an
    // unknown option.
    parser.process(arguments);
    BenchOptions options;
    options.quick = parser.isSet(quick);
    options.only = parser.value(only);
    options.roomScreen = parser.isSet(roomScreen);
    // The empty name stands for --only not given, when value() returns an empty string.
    const QStringList groups = {QString(),
                                QStringLiteral("display"),
                                QStringLiteral("start"),
                                QStringLiteral("startup"),
                                QStringLiteral("phones"),
                                QStringLiteral("keys")};
    // The match is exact and case-sensitive: "keys" passes, "Keys" or "display,keys" exits with 2.
    if (!groups.contains(options.only)) {
        std::fprintf(stderr, "zunpoko_game_bench: no group of figures named %s\n", qPrintable(options.only));
        std::exit(2);
    }
    return options;
}
