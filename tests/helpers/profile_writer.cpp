// Writes settings as a running copy of the program does, for tests that run two at once:
// profile_writer <file> <section prefix> <count> writes key Font of sections prefix0..prefixN-1.
#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: profile_writer FILE PREFIX COUNT\n");
        return 2;
    }
    quillet::ProfileFile profile(args.at(1));
    const int count = args.at(3).toInt();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // A write waits a second at most for the other copy's lock and then fails without
        // touching the file, as a save does when another copy keeps writing; like a user, this
        // copy tries again. What the test counts is what was written and later lost.
        bool written = false;
        for (int attempt = 0; attempt < 20 && !written; ++attempt)
            written =
                profile.WriteString(args.at(2) + QString::number(i), QStringLiteral("Font"), QStringLiteral("Arial"));
        if (!written)
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
