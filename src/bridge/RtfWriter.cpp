#include "bridge/RtfWriter.h"

#include "bridge/WriterText.h"
#include "platform/Windows1252.h"

namespace quillet {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicode(QByteArray& out, char16_t unit)
{
    // RTF numbers are signed 16-bit: units above 32767 are written as negative numbers.
    out.append("\\u");
    out.append(QByteArray::number(int(qint16(unit))));
    out.append('?');
}

void appendCharacter(QByteArray& out, char32_t c)
{
    switch (c) {
    case u'\\':
        out.append("\\\\");
        return;
    case u'{':
        out.append("\\{");
        return;
    case u'}':
        out.append("\\}");
        return;
    case u'\t':
        out.append("\\tab ");
        return;
    case u'\f':
        out.append("\\page ");
        return;
    default:
        break;
    }
    if (c >= 0x20 && c < 0x7F) {
        out.append(char(c));
        return;
    }
    if (IsHiddenControl(c)) {
        // Control characters have no meaning as RTF text; readers would drop them silently.
        out.append('?');
        return;
    }
    const int b = Windows1252Byte(c);
    if (b >= 0) {
        out.append("\\'");
        out.append(kHex[b >> 4]);
        out.append(kHex[b & 15]);
        return;
    }
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        appendUnicode(out, char16_t(0xD800 + (v >> 10)));
        appendUnicode(out, char16_t(0xDC00 + (v & 0x3FF)));
        return;
    }
    appendUnicode(out, char16_t(c));
}

} // namespace

QByteArray RtfDocument(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 256);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
               "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
               "\\pard\\plain\\f0\\fs24 ");
    // Each paragraph ends with its mark; readers drop the empty paragraph after the last one.
    for (QStringView paragraph : SplitParagraphs(text)) {
        ForEachCharacter(paragraph, [&out](char32_t c) { appendCharacter(out, c); });
        out.append("\\par\r\n");
    }
    out.append("}\r\n");
    return out;
}

} // namespace quillet
