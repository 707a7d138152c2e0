/*
 * Turns IMAP reply text into values and writes UID sets and quoted strings for commands, keeping
 * no state between calls. ParseNode picks a list, quoted, literal or atom parser by the first
 * character, and each moves the shared cursor pos past what it read; lists call ParseNode again
 * for their items. FetchItems and Capabilities read through ParseNode, while UIDs, UIDVALIDITY and
 * dates go through C library calls. Offsets found in an Upper copy are used on the original line,
 * which works because Upper keeps the length.
 */
#include "mail/system/ImapParser.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace quillet::imap {

namespace {

bool isAtomChar(char c)
{
    return c != ' ' && c != '(' && c != ')' && c != '{' && c != '"' && c != '\r' && c != '\n';
}

void skipSpaces(const std::string& s, size_t& pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

Node parseList(const std::string& s, size_t& pos, int nesting)
{
    // The outermost list has nesting 0, so 32 levels pass and a 33rd '(' throws. This bounds the
    // recursion with ParseNode, and with it the stack.
    if (nesting >= kMaxListDepth)
        throw MalformedReply();
    Node n;
    n.isList = true;
    ++pos;
    for (;;) {
        skipSpaces(s, pos);
        // This and the ')' test have to come before ParseNode: parseAtom stops at those characters
        // without moving pos, so the loop would add empty nodes forever.
        if (pos >= s.size() || s[pos] == '\r' || s[pos] == '\n')
            break;
        if (s[pos] == ')') {
            ++pos;
            break;
        }
        n.items.push_back(ParseNode(s, pos, nesting + 1));
    }
    return n;
}

Node parseQuoted(const std::string& s, size_t& pos)
{
    Node n;
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\' && pos + 1 < s.size())
            ++pos;
        n.value += s[pos++];
    }
    if (pos < s.size()) // the closing quote; a string cut short ends with the input
        ++pos;
    return n;
}

Node parseLiteral(const std::string& s, size_t& pos)
{
    Node n;
    const size_t close = s.find('}', pos);
    if (close == std::string::npos) {
        pos = s.size();
        return n;
    }
    size_t start = close + 1;
    // For "{5}\r\nhello)" start becomes 5, value is "hello" and pos ends on ')'. CR LF is skipped
    // only when present, so start never passes s.size() and the subtraction below cannot wrap.
    if (s.compare(start, 2, "\r\n") == 0)
        start += 2;
    // A length past the input (or past what a number holds) takes the rest of it.
    const size_t len = std::min<unsigned long long>(std::strtoull(s.c_str() + pos + 1, nullptr, 10), s.size() - start);
    n.value = s.substr(start, len);
    pos = start + len;
    return n;
}

Node parseAtom(const std::string& s, size_t& pos)
{
    Node n;
    int depth = 0;
    while (pos < s.size()) {
        const char ch = s[pos];
        // Inside brackets, spaces and parentheses belong to the atom, so "BODY[HEADER.FIELDS (FROM
        // SUBJECT)]<0>" is one name. One counter serves both kinds of bracket; an unclosed one
        // takes the rest of the input.
        if (ch == '[' || ch == '<')
            ++depth;
        else if ((ch == ']' || ch == '>') && depth > 0)
            --depth;
        else if (depth == 0 && !isAtomChar(ch))
            break;
        n.value += ch;
        ++pos;
    }
    if (n.value == "NIL")
        n.isNil = true;
    return n;
}

} // namespace

Node ParseNode(const std::string& s, size_t& pos, int nesting)
{
    skipSpaces(s, pos);
    if (pos >= s.size())
        return Node();
    switch (s[pos]) {
    case '(':
        return parseList(s, pos, nesting);
    case '"':
        return parseQuoted(s, pos);
    case '{':
        return parseLiteral(s, pos);
    default:
        return parseAtom(s, pos);
    }
}

std::optional<unsigned long long> LiteralLength(const std::string& line)
{
    // The shortest match is "{0}" with CR LF, five characters. A '+' passes the digit check below,
    // and "{42+}" gives 42 because strtoull stops at it.
    if (line.size() < 5 || line.compare(line.size() - 3, 3, "}\r\n") != 0)
        return std::nullopt;
    const size_t open = line.rfind('{');
    if (open == std::string::npos)
        return std::nullopt;
    const std::string digits = line.substr(open + 1, line.size() - 3 - open - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789+") != std::string::npos)
        return std::nullopt;
    return std::strtoull(digits.c_str(), nullptr, 10);
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

qint64 ParseInternalDate(const std::string& text)
{
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int day = 0, year = 0, h = 0, m = 0, s = 0;
    char mon[4] = {0};
    char sign = '+';
    int zone = 0;
    if (std::sscanf(text.c_str(), " %d-%3s-%d %d:%d:%d %c%d", &day, mon, &year, &h, &m, &s, &sign, &zone) != 8)
        return 0;
    // An unknown month name leaves 0, which makes the date invalid and the result 0.
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (Upper(mon) == months[i])
            month = i + 1;
    const QDateTime utc(QDate(year, month, day), QTime(h, m, s), QTimeZone::utc());
    // The zone is four digits, hours and minutes.
    if (!utc.isValid() || (sign != '+' && sign != '-') || zone < 0 || zone > 9999 || zone % 100 > 59)
        return 0;
    // For -0700 zone is 700, so offset is -25200; subtracting it moves 02:44:25 on to 09:44:25
    // UTC.
    const int offset = ((zone / 100) * 3600 + (zone % 100) * 60) * (sign == '-' ? -1 : 1);
    return utc.toSecsSinceEpoch() - offset;
}

std::string UidSet(const std::vector<unsigned long>& uids)
{
    std::string out;
    for (size_t i = 0; i < uids.size();) {
        size_t j = i;
        // Needs ascending input: 7, 8, 12 gives "7:8,12", as j stops at 8 and the next round
        // starts at 12.
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        if (!out.empty())
            out += ',';
        out += std::to_string(uids[i]);
        if (j > i)
            out += ':' + std::to_string(uids[j]);
        i = j + 1;
    }
    return out;
}

std::string Quoted(const QString& text)
{
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        // Line breaks pass through unchanged, so callers must refuse them beforehand, as
        // ImapStore::login does.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::vector<std::pair<std::string, Node>> FetchItems(const std::string& line)
{
    std::vector<std::pair<std::string, Node>> items;
    // Searching only the first 40 characters spares an upper-case copy of a line that may hold a
    // whole message.
    const size_t at = Upper(line.substr(0, std::min<size_t>(line.size(), 40))).find(" FETCH ");
    if (at == std::string::npos)
        return items;
    size_t pos = at + 7;
    const Node list = ParseNode(line, pos);
    for (size_t i = 0; i + 1 < list.items.size(); i += 2)
        items.emplace_back(Upper(list.items[i].value), list.items[i + 1]);
    return items;
}

std::vector<std::string> Capabilities(const std::vector<std::string>& untagged)
{
    std::vector<std::string> capabilities;
    for (const std::string& line : untagged) {
        if (Upper(line).rfind("* CAPABILITY ", 0) != 0)
            continue;
        size_t pos = 13;
        while (pos < line.size()) {
            Node n = ParseNode(line, pos);
            // At CR or LF ParseNode returns an empty node without moving pos, so without this the
            // loop would not end.
            if (n.value.empty())
                break;
            capabilities.push_back(Upper(n.value));
        }
    }
    return capabilities;
}

std::vector<unsigned long> SearchUids(const std::vector<std::string>& untagged)
{
    std::vector<unsigned long> uids;
    for (const std::string& line : untagged) {
        if (Upper(line).rfind("* SEARCH", 0) != 0)
            continue;
        const char* p = line.c_str() + 8;
        char* end = nullptr;
        for (;;) {
            const unsigned long uid = std::strtoul(p, &end, 10);
            if (end == p)
                break;
            uids.push_back(uid);
            p = end;
        }
    }
    // ImapStore looks UIDs up with binary_search and UidSet joins neighbours; both need ascending
    // order.
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

bool ReportsChange(const std::vector<std::string>& untagged)
{
    for (const std::string& line : untagged) {
        const std::string u = Upper(line);
        // The number after "* " sets "* 12 EXISTS" apart from lines such as "* OK" or "* SEARCH 4
        // 9".
        if (u.rfind("* ", 0) == 0 && u.size() > 2 && std::isdigit(static_cast<unsigned char>(u[2])) &&
            (u.find(" EXISTS") != std::string::npos || u.find(" EXPUNGE") != std::string::npos ||
             u.find(" FETCH") != std::string::npos))
            return true;
    }
    return false;
}

unsigned long UidValidity(const std::vector<std::string>& untagged)
{
    unsigned long validity = 0;
    for (const std::string& line : untagged) {
        const size_t at = Upper(line).find("[UIDVALIDITY ");
        if (at != std::string::npos)
            validity = std::strtoul(line.c_str() + at + 13, nullptr, 10);
    }
    return validity;
}

bool ParseKey(const QString& key, unsigned long& validity, unsigned long& uid)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    bool ok1 = false, ok2 = false;
    // Without a slash the index is -1 and both halves are the whole text; slash > 0 rejects that.
    // The outputs are written even on failure, so check the result before using them.
    validity = key.left(slash).toULong(&ok1);
    uid = key.mid(slash + 1).toULong(&ok2);
    return slash > 0 && ok1 && ok2;
}

} // namespace quillet::imap
