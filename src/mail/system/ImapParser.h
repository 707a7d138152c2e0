#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillet::imap {

// The grammar of IMAP replies, without a connection: what the server sent is hostile input,
// so everything here is bounded and nothing trusts a length it is given.

// One value of a reply: an atom (with any [section] and <partial> inside), a quoted string,
// a literal, NIL, or a parenthesised list.
struct Node {
    bool isList = false;
    bool isNil = false;
    std::string value;
    std::vector<Node> items;
};

// A reply that no IMAP server sends: lists nested deeper than any reply we ask for.
struct MalformedReply : std::exception {
    const char* what() const noexcept override { return "malformed IMAP reply"; }
};

// Our replies nest lists two deep; a server's own extensions get some room beyond that.
inline constexpr int kMaxListDepth = 32;

// Parses one value at pos and moves pos past it. Input that ends early gives what was there;
// a list nested deeper than kMaxListDepth throws MalformedReply.
Node ParseNode(const std::string& s, size_t& pos, int nesting = 0);

// The length n when a reply line ends in "{n}" and CR LF, i.e. n bytes of literal follow.
std::optional<unsigned long long> LiteralLength(const std::string& line);

std::string Upper(std::string s);

// "17-Jul-1996 02:44:25 -0700" as seconds since 1970 (0 when it is not a date).
qint64 ParseInternalDate(const std::string& text);

// Sorted UIDs as a sequence set ("3:5,9").
std::string UidSet(const std::vector<unsigned long>& uids);

// A quoted string, with '"' and '\' escaped.
std::string Quoted(const QString& text);

// The items of "* n FETCH (...)" as name/value pairs (names in capitals).
std::vector<std::pair<std::string, Node>> FetchItems(const std::string& line);

// The capabilities of the "* CAPABILITY" lines, in capitals.
std::vector<std::string> Capabilities(const std::vector<std::string>& untagged);

// The UIDs of the "* SEARCH" lines, sorted, each once.
std::vector<unsigned long> SearchUids(const std::vector<std::string>& untagged);

// Whether the untagged lines report a change of the mailbox (EXISTS, EXPUNGE or FETCH).
bool ReportsChange(const std::vector<std::string>& untagged);

// The UIDVALIDITY of a SELECT's untagged lines (0 when none is given).
unsigned long UidValidity(const std::vector<std::string>& untagged);

// A store key "UIDVALIDITY/UID".
bool ParseKey(const QString& key, unsigned long& validity, unsigned long& uid);

} // namespace quillet::imap
