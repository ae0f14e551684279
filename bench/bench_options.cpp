/*
 * Turns the arguments into the bench's settings, or ends the process. process() exits by itself
 * for --help and unknown options, and a group name outside the list exits with status 2, so
 * callers only ever get a known group.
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
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral(
            "Only one group of figures; phones: the keyboard's beside phone play, driven on stdin and stdout."),
        QStringLiteral("display|start|startup|phones"));
    parser.addOption(quick);
    parser.addOption(only);
    parser.process(arguments);
    BenchOptions options;
    options.quick = parser.isSet(quick);
    options.only = parser.value(only);
    // value() gives an empty string when --only is absent, so the list needs that entry, or a run
    // without the option would be refused.
    const QStringList groups = {QString(), QStringLiteral("display"), QStringLiteral("start"),
                                QStringLiteral("startup"), QStringLiteral("phones")};
    if (!groups.contains(options.only)) {
        std::fprintf(stderr, "zunpoko_game_bench: no group of figures named %s\n", qPrintable(options.only));
        std::exit(2);
    }
    return options;
}
