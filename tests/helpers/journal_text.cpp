// Prints the text a recovery journal gives back, as UTF-8, for the end-to-end tests.
// Exit status 2: the journal could not be read back.
#include "recovery/JournalFormat.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: journal_text JOURNAL\n");
        return 1;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    const auto parsed = quillet::recovery::ParseJournal(bytes, true);
    const auto replayed = quillet::recovery::Replay(parsed);
    if (replayed.status != quillet::recovery::Replayed::Status::Ok)
        return 2;
    const QByteArray out = replayed.text.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
