// The boundary walk and the header reading of received messages, on any bytes: besides not
// crashing, the walk stays within its limits, every entity lies within its parent and after
// its elder sibling, and what it reads is no larger than the message.
#include "mail/system/MimeReader.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillet::mailmime;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool isRefusal(const QString& error)
{
    return error == QStringLiteral("The message cannot be shown: its parts are nested more than %1 levels deep.")
                        .arg(kMaxNesting) ||
           error == QStringLiteral("The message cannot be shown: it has more than %1 parts.").arg(kMaxParts);
}

void checkTrace(const WalkTrace& trace, size_t size)
{
    check(!trace.entities.empty(), "the message itself is walked");
    check(trace.entities.size() <= kMaxParts + 1, "no more parts are read than allowed");
    const WalkTrace::Entity& root = trace.entities.front();
    check(root.begin == 0 && root.end == size && root.nesting == 0, "the walk starts at the whole message");
    // Walked depth first: open[k] is the last entity read at nesting k.
    std::vector<const WalkTrace::Entity*> open;
    for (const WalkTrace::Entity& e : trace.entities) {
        check(e.begin <= e.bodyBegin && e.bodyBegin <= e.end && e.end <= size, "an entity lies within the message");
        check(e.nesting >= 0 && e.nesting <= kMaxNesting, "nesting stays within the limit");
        const size_t n = size_t(e.nesting);
        if (n == 0) {
            check(&e == &root, "only the message is at nesting 0");
            open.assign(1, &e);
            continue;
        }
        check(n <= open.size(), "a part is the child of an entity read before it");
        const WalkTrace::Entity& parent = *open[n - 1];
        check(parent.bodyBegin <= e.begin && e.end <= parent.end, "a part lies within its parent's body");
        if (open.size() > n)
            check(e.begin >= open[n]->end, "the parts of one body do not overlap");
        open.resize(n);
        open.push_back(&e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);

    WalkTrace trace;
    const ParsedMessage withData = ParseMessage(raw, true, &trace);
    checkTrace(trace, size);
    if (!withData.error.isEmpty()) {
        check(isRefusal(withData.error), "a refusal says why");
        check(withData.noteText.isEmpty() && withData.attachments.empty(), "a refused message shows nothing");
        return 0;
    }
    size_t decoded = 0;
    for (const AttachmentPart& a : withData.attachments) {
        check(!a.name.isEmpty(), "every attachment has a name");
        decoded += a.data.size();
    }
    // Reading without the attachments' data gives the same message; checked for one input in
    // eight (chosen by its size, so a finding repeats), as it doubles the cost.
    if (size % 8 == 0) {
        const ParsedMessage names = ParseMessage(raw, false);
        check(names.error.isEmpty() && names.noteText == withData.noteText, "the same body either way");
        check(names.attachments.size() == withData.attachments.size(), "the same attachments either way");
        for (size_t i = 0; i < names.attachments.size(); ++i) {
            check(names.attachments[i].name == withData.attachments[i].name, "the same names either way");
            check(names.attachments[i].data.empty(), "no data kept when not asked for");
        }
    }
    // Parts do not overlap and decoding only shrinks: the attachments fit in the message.
    check(decoded <= size, "the attachments are no larger than the message");
    check(size_t(withData.noteText.size()) <= 2 * size + 16, "the body is not blown up");
    check(!withData.noteText.contains(QLatin1Char('\r')), "the body's line ends are LF");

    const HeaderSummary h = SummariseHeader(HeaderOf(raw));
    const std::string header = HeaderOf(raw);
    check(header.size() <= size && raw.compare(0, header.size(), header) == 0, "the header is the message's start");
    check(size_t(h.sender.size()) <= header.size() && size_t(h.subject.size()) <= header.size(),
          "sender and subject come from the header");
    return 0;
}
