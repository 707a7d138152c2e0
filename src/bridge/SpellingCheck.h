#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace quillet {

class SpellingDictionary;

// One unknown word as the spelling dialog shows it.
struct SpellingQuestion {
    QString word;
    QString sentence; // the sentence the word stands in, on one line, shortened if long
    QStringList suggestions;
};

enum class SpellingAction { Ignore, IgnoreAll, Change, ChangeAll, Add, Cancel };

struct SpellingAnswer {
    SpellingAction action = SpellingAction::Cancel;
    QString changeTo; // for Change and Change All
};

// Goes through a text word by word (Unicode word boundaries) and stops at each word the
// dictionary does not know; words with digits, internet addresses and runs of letters longer
// than any word (a pasted hash, a line of "x") are not checked. It
// scans only as far as the next unknown word, so the first one is found at once however
// long the text. The text itself is never touched: changes are kept as edits and applied
// once, so a check without changes gives back the very same text.
class SpellingCheck {
public:
    // Longer runs of letters are no words anybody would correct one by one.
    static constexpr qsizetype LongestWord = 100;

    SpellingCheck(const QString& text, SpellingDictionary& dictionary);
    ~SpellingCheck();

    // The next unknown word after the last one answered; none at the end of the text.
    std::optional<SpellingQuestion> Next();
    // The user's answer for the word Next gave. After Cancel, Next gives nothing more.
    // False, with the reason, when Add could not keep the word in the personal word list.
    bool Answer(const SpellingAnswer& answer, QString* error = nullptr);

    // The text with every change made so far.
    QString Result() const;
    int Changes() const { return int(m_edits.size()); }

private:
    class WordWalk;
    struct Edit {
        qsizetype length;
        QString replacement;
    };

    bool wantsQuestion(qsizetype start, qsizetype end);
    void changeEveryOccurrence(const QString& word, const QString& replacement);
    QString sentenceAround(qsizetype start, qsizetype end) const;

    const QString m_text;
    SpellingDictionary& m_dictionary;
    std::unique_ptr<WordWalk> m_walk;
    qsizetype m_wordStart = -1; // the word asked about
    qsizetype m_wordEnd = -1;
    bool m_cancelled = false;
    // Documents repeat their words: each distinct word goes to the dictionary once. The keys
    // point into the text, which stays as it is for the whole check.
    QHash<QStringView, bool> m_known;
    QSet<QString> m_ignoreAll;
    QSet<QString> m_changeAll;
    std::map<qsizetype, Edit> m_edits; // by where they start
};

} // namespace quillet
