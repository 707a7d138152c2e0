#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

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
// dictionary does not know; words with digits and internet addresses are not checked. It
// scans only as far as the next unknown word, so the first one is found at once however
// long the text. The text itself is never touched: changes are kept as edits and applied
// once, so a check without changes gives back the very same text.
class SpellingCheck {
public:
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
    struct Edit {
        qsizetype start;
        qsizetype length;
        QString replacement;
    };

    bool openNextChunk();
    bool wantsQuestion(qsizetype start, qsizetype end);
    bool inInternetAddress(qsizetype start, qsizetype end);
    QString sentenceAround(qsizetype start, qsizetype end) const;

    const QString m_text;
    SpellingDictionary& m_dictionary;
    qsizetype m_chunkStart = 0;
    qsizetype m_chunkEnd = 0;
    std::unique_ptr<QTextBoundaryFinder> m_finder;
    qsizetype m_tokenEnd = 0; // the end of the run of non-space characters around the last word looked at
    bool m_tokenIsAddress = false;
    qsizetype m_wordStart = -1; // the word asked about
    qsizetype m_wordEnd = -1;
    bool m_cancelled = false;
    // Documents repeat their words: each distinct word goes to the dictionary once. The keys
    // point into the text, which stays as it is for the whole check.
    QHash<QStringView, bool> m_known;
    QSet<QString> m_ignoreAll;
    QHash<QString, QString> m_changeAll;
    QList<Edit> m_edits; // in text order
};

} // namespace quillet
