// The IMAP reply grammar on any bytes: besides not crashing, a parse moves forward within the
// input, never nests deeper than allowed, gives no more bytes than it consumed, and what the
// helpers give back agrees with what they were given.
#include "mail/system/ImapParser.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quillet;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The bytes of every value in the tree, and its depth (a value outside a list is at 0).
void measure(const imap::Node& n, int depth, size_t& bytes, int& deepest)
{
    deepest = std::max(deepest, depth);
    bytes += n.value.size();
    check(!n.isList || n.value.empty(), "a list has no value of its own");
    check(!n.isNil || (!n.isList && n.value == "NIL"), "NIL is the atom NIL");
    for (const imap::Node& item : n.items)
        measure(item, depth + 1, bytes, deepest);
    check(n.isList || n.items.empty(), "only a list has items");
}

// Parses value after value, as the reply readers do, checking each.
void parseAll(const std::string& s)
{
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t before = pos;
        imap::Node n;
        try {
            n = imap::ParseNode(s, pos);
        } catch (const imap::MalformedReply&) {
            return;
        }
        check(pos >= before && pos <= s.size(), "a parse moves forward within the input");
        size_t bytes = 0;
        int deepest = 0;
        measure(n, 0, bytes, deepest);
        check(deepest <= imap::kMaxListDepth, "lists nest no deeper than allowed");
        check(bytes <= pos - before, "a value holds no more bytes than it consumed");
        if (pos == before) {
            // Only a character that ends a list or a line stops the parse where it stands.
            size_t at = pos;
            while (at < s.size() && s[at] == ' ')
                ++at;
            check(at == s.size() || s[at] == ')' || s[at] == '\r' || s[at] == '\n', "a parse gets stuck");
            pos = at + 1;
        }
    }
}

std::vector<unsigned long> expand(const std::string& set)
{
    std::vector<unsigned long> uids;
    size_t pos = 0;
    while (pos < set.size()) {
        const size_t comma = std::min(set.find(',', pos), set.size());
        const std::string range = set.substr(pos, comma - pos);
        const size_t colon = range.find(':');
        const unsigned long first = std::stoul(range.substr(0, colon));
        const unsigned long last = colon == std::string::npos ? first : std::stoul(range.substr(colon + 1));
        check(first <= last && last - first < 1000000, "a range of the set is in order");
        for (unsigned long u = first;; ++u) {
            uids.push_back(u);
            if (u == last)
                break;
        }
        pos = comma + 1;
    }
    return uids;
}

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= s.size()) {
        const size_t end = std::min(s.find("\r\n", pos), s.size());
        out.push_back(s.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string s(reinterpret_cast<const char*>(data), size);
    parseAll(s);

    if (const std::optional<unsigned long long> n = imap::LiteralLength(s)) {
        check(s.size() >= 5 && s.compare(s.size() - 3, 3, "}\r\n") == 0, "a literal's length ends the line");
        check(s.rfind('{') != std::string::npos, "a literal's length is in braces");
    }

    for (const std::string& line : lines(s)) {
        try {
            for (const auto& [name, value] : imap::FetchItems(line)) {
                check(name == imap::Upper(name), "fetch item names are in capitals");
                size_t bytes = 0;
                int deepest = 0;
                measure(value, 0, bytes, deepest);
                check(bytes <= line.size() && deepest <= imap::kMaxListDepth, "a fetch item comes from its line");
            }
        } catch (const imap::MalformedReply&) {
        }
    }
    const std::vector<std::string> untagged = lines(s);
    try {
        for (const std::string& c : imap::Capabilities(untagged))
            check(!c.empty() && c == imap::Upper(c), "capabilities are words in capitals");
    } catch (const imap::MalformedReply&) {
    }
    const std::vector<unsigned long> uids = imap::SearchUids(untagged);
    check(std::is_sorted(uids.begin(), uids.end()) && std::adjacent_find(uids.begin(), uids.end()) == uids.end(),
          "search UIDs are sorted, each once");
    // A set of a few UIDs read back gives them again.
    if (uids.size() <= 64) {
        const std::string set = imap::UidSet(uids);
        check(set.size() <= uids.size() * 21, "a UID set is no longer than its UIDs");
        bool small = true;
        for (size_t i = 0; i + 1 < uids.size(); ++i)
            small = small && uids[i + 1] - uids[i] < 1000000;
        if (small)
            check(expand(set) == uids, "a UID set reads back as its UIDs");
    }
    imap::ReportsChange(untagged);
    imap::UidValidity(untagged);
    imap::ParseInternalDate(s);

    // A quoted string reads back as the text it quotes.
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    const std::string quoted = imap::Quoted(text);
    size_t pos = 0;
    const imap::Node back = imap::ParseNode(quoted, pos);
    check(pos == quoted.size() && back.value == text.toStdString() && !back.isList, "a quoted string reads back");

    unsigned long validity = 0, uid = 0;
    if (imap::ParseKey(text, validity, uid))
        check(text.contains(QLatin1Char('/')), "a key has its slash");
    return 0;
}
