#include "bridge/SpellingCheck.h"

#include "bridge/SpellingDictionary.h"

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

SpellingCheck::SpellingCheck(const QString& text, SpellingDictionary& dictionary)
    : m_text(text)
    , m_dictionary(dictionary)
{
}

SpellingCheck::~SpellingCheck() = default;

bool SpellingCheck::openNextChunk()
{
    m_chunkStart = m_chunkEnd;
    if (m_chunkStart >= m_text.size()) {
        m_finder.reset();
        return false;
    }
    qsizetype end = std::min(m_text.size(), m_chunkStart + kChunk);
    while (end < m_text.size() && !m_text.at(end - 1).isSpace())
        ++end;
    m_chunkEnd = end;
    m_finder = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Word, m_text.constData() + m_chunkStart,
                                                     m_chunkEnd - m_chunkStart);
    return true;
}

std::optional<SpellingQuestion> SpellingCheck::Next()
{
    if (m_cancelled)
        return std::nullopt;
    if (!m_finder && !openNextChunk())
        return std::nullopt;
    for (;;) {
        if (m_finder->boundaryReasons() & QTextBoundaryFinder::StartOfItem) {
            const qsizetype start = m_chunkStart + m_finder->position();
            const qsizetype next = m_finder->toNextBoundary();
            const qsizetype end = next < 0 ? m_chunkEnd : m_chunkStart + next;
            if (wantsQuestion(start, end)) {
                m_wordStart = start;
                m_wordEnd = end;
                const QString word = m_text.mid(start, end - start);
                return SpellingQuestion{word, sentenceAround(start, end), m_dictionary.Suggestions(word)};
            }
            if (next >= 0)
                continue;
        } else if (m_finder->toNextBoundary() >= 0) {
            continue;
        }
        if (!openNextChunk())
            return std::nullopt;
    }
}

bool SpellingCheck::wantsQuestion(qsizetype start, qsizetype end)
{
    const QStringView word = QStringView(m_text).mid(start, end - start);
    if (hasDigitOrNoLetter(word) || inInternetAddress(start, end))
        return false;
    if (!m_changeAll.isEmpty() || !m_ignoreAll.isEmpty()) {
        const QString key = word.toString();
        const auto changeAll = m_changeAll.constFind(key);
        if (changeAll != m_changeAll.cend()) {
            m_edits.append({start, end - start, *changeAll});
            return false;
        }
        if (m_ignoreAll.contains(key))
            return false;
    }
    auto known = m_known.constFind(word);
    if (known == m_known.cend())
        known = m_known.insert(word, m_dictionary.IsKnown(word.toString()));
    return !*known;
}

bool SpellingCheck::inInternetAddress(qsizetype start, qsizetype end)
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
        if (changes)
            m_changeAll.insert(word, answer.changeTo);
        else
            m_ignoreAll.insert(word);
        [[fallthrough]];
    case SpellingAction::Change:
        if (changes)
            m_edits.append({m_wordStart, m_wordEnd - m_wordStart, answer.changeTo});
        break;
    case SpellingAction::Add:
        kept = m_dictionary.Add(word, error);
        m_known[QStringView(m_text).mid(m_wordStart, m_wordEnd - m_wordStart)] = true;
        break;
    case SpellingAction::Cancel:
        m_cancelled = true;
        m_finder.reset();
        break;
    }
    m_wordStart = m_wordEnd = -1;
    return kept;
}

QString SpellingCheck::Result() const
{
    if (m_edits.isEmpty())
        return m_text;
    QString out;
    qsizetype grow = 0;
    for (const Edit& e : m_edits)
        grow += e.replacement.size() - e.length;
    out.reserve(m_text.size() + std::max<qsizetype>(0, grow));
    qsizetype at = 0;
    for (const Edit& e : m_edits) {
        out += QStringView(m_text).mid(at, e.start - at);
        out += e.replacement;
        at = e.start + e.length;
    }
    out += QStringView(m_text).mid(at);
    return out;
}

} // namespace quillet
