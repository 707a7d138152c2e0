#include "bridge/SpellingCheck.h"

#include "bridge/SpellingDictionary.h"

#include <QTextBoundaryFinder>

namespace quillet {

namespace {

// The boundary finder works out a whole chunk at once; a chunk ends after a white-space
// character, which never stands inside a word.
constexpr qsizetype kChunk = 64 * 1024;
// How much of a long sentence the dialog shows on each side of the word.
constexpr qsizetype kContext = 120;

bool hasDigitOrNoLetter(QStringView word)
{
    bool letter = false;
    for (QChar c : word) {
        if (c.isDigit())
            return true;
        letter = letter || c.isLetter();
    }
    return !letter;
}

bool looksLikeInternetAddress(QStringView token)
{
    static const QString leading = QStringLiteral("<([{\"'");
    static const QString trailing = QStringLiteral(">)]}\"'.,;:!?");
    while (!token.isEmpty() && leading.contains(token.front()))
        token = token.mid(1);
    while (!token.isEmpty() && trailing.contains(token.back()))
        token.chop(1);
    if (token.contains(QLatin1String("://")) || token.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
        token.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return true;
    const qsizetype at = token.indexOf(QLatin1Char('@'));
    return at > 0 && token.indexOf(QLatin1Char('.'), at) > at + 1;
}

} // namespace

// The words of the text in order, from a point where a chunk starts, without the words no
// check wants: those with digits or without letters, those longer than any word, and those
// inside internet addresses. With a needle, chunks that do not hold it are passed over whole.
class SpellingCheck::WordWalk {
public:
    WordWalk(const QString& text, qsizetype from, const QString& needle = QString())
        : m_text(text)
        , m_needle(needle)
        , m_chunkEnd(from)
        , m_tokenEnd(from)
    {
    }

    qsizetype ChunkStart() const { return m_chunkStart; }

    bool Next(qsizetype& start, qsizetype& end)
    {
        if (!m_finder && !openNextChunk())
            return false;
        for (;;) {
            if (m_finder->boundaryReasons() & QTextBoundaryFinder::StartOfItem) {
                const qsizetype s = m_chunkStart + m_finder->position();
                const qsizetype next = m_finder->toNextBoundary();
                const qsizetype e = next < 0 ? m_chunkEnd : m_chunkStart + next;
                if (checkable(s, e)) {
                    start = s;
                    end = e;
                    return true;
                }
                if (next >= 0)
                    continue;
            } else if (m_finder->toNextBoundary() >= 0) {
                continue;
            }
            if (!openNextChunk())
                return false;
        }
    }

private:
    bool openNextChunk()
    {
        for (;;) {
            m_chunkStart = m_chunkEnd;
            if (m_chunkStart >= m_text.size()) {
                m_finder.reset();
                return false;
            }
            qsizetype end = std::min(m_text.size(), m_chunkStart + kChunk);
            while (end < m_text.size() && !m_text.at(end - 1).isSpace())
                ++end;
            m_chunkEnd = end;
            const QStringView chunk = QStringView(m_text).mid(m_chunkStart, m_chunkEnd - m_chunkStart);
            if (!m_needle.isEmpty() && !chunk.contains(m_needle))
                continue;
            m_finder = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Word, chunk.data(), chunk.size());
            return true;
        }
    }

    bool checkable(qsizetype start, qsizetype end)
    {
        if (end - start > LongestWord)
            return false;
        return !hasDigitOrNoLetter(QStringView(m_text).mid(start, end - start)) && !inInternetAddress(start, end);
    }

    bool inInternetAddress(qsizetype start, qsizetype end)
    {
        // A word with white space on both sides holds no address's punctuation.
        if ((start == 0 || m_text.at(start - 1).isSpace()) && (end == m_text.size() || m_text.at(end).isSpace()))
            return false;
        // Words come in text order, so each run of non-space characters is looked at once.
        if (start >= m_tokenEnd) {
            qsizetype from = start;
            while (from > m_tokenEnd && !m_text.at(from - 1).isSpace())
                --from;
            qsizetype to = end;
            while (to < m_text.size() && !m_text.at(to).isSpace())
                ++to;
            m_tokenEnd = to;
            m_tokenIsAddress = looksLikeInternetAddress(QStringView(m_text).mid(from, to - from));
        }
        return m_tokenIsAddress;
    }

    const QString& m_text;
    const QString m_needle;
    qsizetype m_chunkStart = 0;
    qsizetype m_chunkEnd = 0;
    std::unique_ptr<QTextBoundaryFinder> m_finder;
    qsizetype m_tokenEnd = 0; // the end of the run of non-space characters around the last word looked at
    bool m_tokenIsAddress = false;
};

SpellingCheck::SpellingCheck(const QString& text, SpellingDictionary& dictionary)
    : m_text(text)
    , m_dictionary(dictionary)
    , m_walk(std::make_unique<WordWalk>(m_text, 0))
{
}

SpellingCheck::~SpellingCheck() = default;

std::optional<SpellingQuestion> SpellingCheck::Next()
{
    if (m_cancelled)
        return std::nullopt;
    qsizetype start = 0;
    qsizetype end = 0;
    while (m_walk->Next(start, end)) {
        if (wantsQuestion(start, end)) {
            m_wordStart = start;
            m_wordEnd = end;
            const QString word = m_text.mid(start, end - start);
            return SpellingQuestion{word, sentenceAround(start, end), m_dictionary.Suggestions(word)};
        }
    }
    return std::nullopt;
}

bool SpellingCheck::wantsQuestion(qsizetype start, qsizetype end)
{
    const QStringView word = QStringView(m_text).mid(start, end - start);
    // A word changed everywhere at once, or ignored everywhere, is not asked about again.
    if (!m_changeAll.isEmpty() || !m_ignoreAll.isEmpty()) {
        const QString key = word.toString();
        if (m_changeAll.contains(key) || m_ignoreAll.contains(key))
            return false;
    }
    auto known = m_known.constFind(word);
    if (known == m_known.cend())
        known = m_known.insert(word, m_dictionary.IsKnown(word.toString()));
    return !*known;
}

void SpellingCheck::changeEveryOccurrence(const QString& word, const QString& replacement)
{
    // The same walk as the check's own, from the chunk it is in, finds the same words; the
    // ones before the word asked about have had their answers already.
    WordWalk walk(m_text, m_walk->ChunkStart(), word);
    qsizetype start = 0;
    qsizetype end = 0;
    while (walk.Next(start, end))
        if (start >= m_wordStart && QStringView(m_text).mid(start, end - start) == word)
            m_edits.try_emplace(start, Edit{end - start, replacement});
}

QString SpellingCheck::sentenceAround(qsizetype start, qsizetype end) const
{
    const qsizetype windowStart = std::max<qsizetype>(0, start - 4 * kContext);
    const qsizetype windowEnd = std::min(m_text.size(), end + 4 * kContext);
    const QString window = m_text.mid(windowStart, windowEnd - windowStart);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, window);
    sentences.setPosition(start - windowStart);
    qsizetype from = sentences.isAtBoundary() ? sentences.position() : sentences.toPreviousBoundary();
    sentences.setPosition(start - windowStart);
    qsizetype to = sentences.toNextBoundary();
    if (from < 0)
        from = 0;
    if (to < 0)
        to = window.size();
    from = std::max(from, start - windowStart - kContext);
    to = std::min(to, end - windowStart + kContext);
    QString sentence = window.mid(from, to - from);
    for (QChar& c : sentence)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    sentence = sentence.trimmed();
    if (from > 0 && from == start - windowStart - kContext)
        sentence.prepend(QChar(0x2026));
    if (to < window.size() && to == end - windowStart + kContext)
        sentence.append(QChar(0x2026));
    return sentence;
}

bool SpellingCheck::Answer(const SpellingAnswer& answer, QString* error)
{
    if (m_wordStart < 0)
        return true;
    const QString word = m_text.mid(m_wordStart, m_wordEnd - m_wordStart);
    const bool changes = answer.changeTo != word;
    bool kept = true;
    switch (answer.action) {
    case SpellingAction::Ignore:
        break;
    case SpellingAction::IgnoreAll:
        m_ignoreAll.insert(word);
        break;
    case SpellingAction::ChangeAll:
        // Every occurrence changes now, so a Cancel at a later word leaves none behind.
        if (changes) {
            m_changeAll.insert(word);
            changeEveryOccurrence(word, answer.changeTo);
        } else {
            m_ignoreAll.insert(word);
        }
        break;
    case SpellingAction::Change:
        if (changes)
            m_edits.try_emplace(m_wordStart, Edit{m_wordEnd - m_wordStart, answer.changeTo});
        break;
    case SpellingAction::Add:
        kept = m_dictionary.Add(word, error);
        m_known[QStringView(m_text).mid(m_wordStart, m_wordEnd - m_wordStart)] = true;
        break;
    case SpellingAction::Cancel:
        m_cancelled = true;
        break;
    }
    m_wordStart = m_wordEnd = -1;
    return kept;
}

QString SpellingCheck::Result() const
{
    if (m_edits.empty())
        return m_text;
    QString out;
    qsizetype grow = 0;
    for (const auto& [start, e] : m_edits)
        grow += e.replacement.size() - e.length;
    out.reserve(m_text.size() + std::max<qsizetype>(0, grow));
    qsizetype at = 0;
    for (const auto& [start, e] : m_edits) {
        out += QStringView(m_text).mid(at, start - at);
        out += e.replacement;
        at = start + e.length;
    }
    out += QStringView(m_text).mid(at);
    return out;
}

} // namespace quillet
