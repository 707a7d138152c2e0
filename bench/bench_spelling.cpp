// The spelling check of a document of 1,000,000 correct words, from the Spell button to the
// closing message, with the installed English dictionary; and how soon the first unknown
// word reaches the dialog at the start and at the end of such a document.
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "bridge/BridgeCommands.h"
#include "bridge/SpellingCheck.h"
#include "bridge/SpellingDialog.h"
#include "bridge/SpellingDictionary.h"
#include "compose/Composition.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// A scripted dialog that notes when the first question came and cancels.
class StopwatchResponder : public quillet::SpellingResponder {
public:
    // Only the pointer and the reference are kept, so both targets must outlive the responder.
    // Because the timer is held by reference, a restart before a check also applies here.
    explicit StopwatchResponder(qint64* at, const QElapsedTimer& timer)
        : m_at(at)
        , m_timer(timer)
    {
    }
    quillet::SpellingAnswer Ask(const quillet::SpellingQuestion&) override
    {
        *m_at = m_timer.nsecsElapsed();
        // Cancel carries no replacement word.
        return quillet::SpellingAnswer{quillet::SpellingAction::Cancel, QString()};
    }

private:
    qint64* m_at;
    const QElapsedTimer& m_timer;
};

// Plain lower-case words of the dictionary that it accepts as they stand.
QStringList vocabulary(quillet::SpellingDictionary& dictionary, int wanted)
{
    QFile dic(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    QStringList words;
    if (!dic.open(QIODevice::ReadOnly))
        return words;
    // Leaves out capitals, apostrophes, hyphens, digits and single letters, so that each word goes
    // into the text exactly as it was tested.
    const QRegularExpression plain(QStringLiteral("^[a-z]{2,12}$"));
    // The first line of a Hunspell .dic file holds the word count, not a word.
    dic.readLine();
    while (!dic.atEnd() && words.size() < wanted) {
        // The affix flags follow a slash: "walk/SDG" gives "walk". An entry without flags still
        // has its line end, which trimmed() removes.
        const QString word = QString::fromUtf8(dic.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
        // The cheap pattern test runs first. IsKnown is still needed because a Hunspell entry may
        // carry a flag that forbids it as a word on its own, and one such word would open the
        // dialog in the runs meant to have none.
        if (plain.match(word).hasMatch() && dictionary.IsKnown(word))
            words << word;
    }
    return words;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("LC_ALL", "en_US.UTF-8");

    QElapsedTimer timer;
    qint64 closed = 0;
    quillet::SetMsgBoxResponder([&](const quillet::MsgBoxRequest& r) {
        // The time is taken before anything is printed, so output does not count. Any other
        // message is printed, which shows that a run ended differently.
        closed = timer.nsecsElapsed();
        if (r.text != QLatin1String("Spell check complete."))
            std::printf("message: %s\n", qPrintable(r.text));
        return quillet::MsgResult::OK;
    });
    qint64 asked = -1;

    const QString aff = quillet::FindDictionary(QStringLiteral("en_US"), quillet::DefaultDictionaryFolders());
    timer.start();
    auto dictionary = quillet::SpellingDictionary::Load(aff, QString(), nullptr);
    if (!dictionary) {
        std::printf("no English dictionary installed\n");
        return 1;
    }
    std::printf("dictionary %s loaded in %.1f ms\n", qPrintable(aff), timer.nsecsElapsed() / 1e6);
    const QStringList words = vocabulary(*dictionary, 20000);
    std::printf("vocabulary: %lld distinct words\n", static_cast<long long>(words.size()));

    constexpr int kWords = 1000000;
    QString text;
    text.reserve(kWords * 9);
    // A fixed seed gives the same document on every run with the same dictionary, so timings can
    // be compared.
    quint32 seed = 12345;
    for (int i = 0; i < kWords; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of a generator that wraps at 2^32 repeat after short periods, so the low
        // eight are dropped before the remainder picks a word.
        text += words.at(int((seed >> 8) % quint32(words.size())));
        // The line break is tested first: word 11 ends a sentence, word 99 ends a line, and word
        // 299, which meets both conditions, gets the line break.
        text += (i % 100 == 99) ? QStringLiteral(".\r\n") : (i % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    // QString holds UTF-16, two bytes to a unit, so this is the size in memory rather than on
    // disk.
    std::printf("document: %d words, %.1f MB of text\n", kWords, text.size() * 2 / 1048576.0);

    const auto editor = quillet::MakeEditor();
    quillet::Quillet& window = *editor;
    // This is a factory that captures asked and timer by reference. Both are declared before the
    // editor, so they are destroyed after it.
    window.findChild<quillet::BridgeCommands*>()->Services.spellingResponder = [&] {
        return std::make_unique<StopwatchResponder>(&asked, timer);
    };
    Q_EMIT window.welcome()->SSCommand1->Click();
    QApplication::processEvents();

    // The machine is shared: the best of a few runs shows the program, not the neighbours.
    window.Text1->SetText(text);
    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        // The reading below relies on the closing message having been answered, and closed set, by
        // the time this returns.
        Q_EMIT window.SSCommand18->Click();
        runs << closed / 1e6;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("1,000,000 correct words, Spell to \"Spell check complete.\": best %.0f ms, median %.0f ms\n",
                runs.first(), runs.at(2));

    runs.clear();
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        // A dictionary loaded anew for each run keeps nothing from earlier lookups. Its load time
        // is taken off below, leaving the construction of the check and the pass over the text.
        auto fresh = quillet::SpellingDictionary::Load(aff, QString(), nullptr);
        const double loaded = timer.nsecsElapsed() / 1e6;
        quillet::SpellingCheck check(text, *fresh);
        // With no unknown word to stop at, a single Next() goes through all the text.
        const bool none = !check.Next();
        runs << timer.nsecsElapsed() / 1e6 - loaded;
        if (run == 0)
            std::printf("of which: dictionary load %.0f ms%s\n", loaded, none ? "" : " (an unknown word!)");
    }
    std::sort(runs.begin(), runs.end());
    std::printf("of which: going through the words, best %.0f ms, median %.0f ms\n", runs.first(), runs.at(2));

    window.Text1->SetText(QStringLiteral("Fisrt ") + text);
    timer.restart();
    Q_EMIT window.SSCommand18->Click();
    std::printf("unknown first word of 1,000,000 reaches the dialog after: %.1f ms\n", asked / 1e6);

    window.Text1->SetText(text + QStringLiteral(" lsat"));
    // Cleared so that the time of the previous check cannot be printed as this one's.
    asked = -1;
    timer.restart();
    Q_EMIT window.SSCommand18->Click();
    std::printf("unknown last word of 1,000,000 reaches the dialog after: %.0f ms\n", asked / 1e6);
    window.SetModified(false);
    return 0;
}
