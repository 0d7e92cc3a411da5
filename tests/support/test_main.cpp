/*
 * Holds the one main() of a test executable. Each test source registers a runner under its file
 * stem from a static initialiser, and main() runs the runner named by the first argument.
 */
#include "test_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QMap>
#include <cstdio>

namespace {
QMap<QString, TestRegistry::Runner> &registry()
{
    // A function-local static, so registrations from other files' static initialisers always find
    // the map constructed.
    static QMap<QString, TestRegistry::Runner> tests;
    return tests;
}
} // namespace

bool TestRegistry::add(const char *sourceFile, Runner run)
{
    registry().insert(QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName(), std::move(run));
    return true;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto test = registry().constFind(name);
    if (test == registry().constEnd()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:\n", argv[0]);
        for (const QString &known : registry().keys())
            std::fprintf(stderr, "  %s\n", qPrintable(known));
        return 2;
    }
    // Qt Test sees the program name followed by its own options.
    argv[1] = argv[0];
    // For example, "tests test_x -v2" reaches Qt Test as "tests -v2".
    return (*test)(argc - 1, argv + 1);
}
