#include "bridge/WriteWriter.h"

#include "bridge/WriterText.h"

#include <QList>

namespace quillet {

namespace {

// A Write file is a row of 128-byte pages: the header, the text, the character and
// paragraph formatting pages (FKPs), and the font table.
constexpr qsizetype kPage = 128;
constexpr quint32 kTextStart = kPage;
constexpr qint64 kMaxPages = 0xFFFF;

void putU16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Character properties as written after the byte count: reserved (1), font 0 with no bold
// or italic, 24 half points.
constexpr unsigned char kChp[] = {1, 0, 24};
// Paragraph properties: reserved (61), left aligned, reserved (30), no indents, single
// line spacing (240 twips).
constexpr unsigned char kPap[] = {61, 0, 30, 0, 0, 0, 0, 0, 0, 0, 240, 0};

// A formatting page: its first text position, a run of FODs (end of the run, offset of its
// properties from byte 4) and, at the page's end, the one property set they share.
QByteArray formattingPage(quint32 fcFirst, const QList<quint32>& limits, const unsigned char* prop, int propSize)
{
    QByteArray page(kPage, '\0');
    putU32(page, 0, fcFirst);
    const qsizetype propAt = kPage - 1 - (propSize + 1);
    page[propAt] = char(propSize);
    for (int i = 0; i < propSize; ++i)
        page[propAt + 1 + i] = char(prop[i]);
    for (int i = 0; i < limits.size(); ++i) {
        putU32(page, 4 + 6 * i, limits[i]);
        putU16(page, 4 + 6 * i + 4, quint16(propAt - 4));
    }
    page[kPage - 1] = char(limits.size());
    return page;
}

int fodsPerPage(int propSize)
{
    return int((kPage - 4 - 1 - (propSize + 1)) / 6);
}

} // namespace

bool WriteDocument(QStringView text, QByteArray* document, QString* error)
{
    // The text, and where each paragraph ends. Every paragraph ends with CR LF: readers
    // refuse a file without text, so even an empty document holds one.
    QByteArray body;
    body.reserve(text.size() + text.size() / 16 + 2);
    QList<quint32> paragraphEnds;
    const QList<QStringView> paragraphs = SplitParagraphs(text);
    paragraphEnds.reserve(paragraphs.size());
    for (QStringView paragraph : paragraphs) {
        AppendWindows1252Paragraph(body, paragraph);
        body.append("\r\n");
        if (body.size() > qsizetype(kMaxPages * kPage))
            break;
        paragraphEnds.append(quint32(kTextStart + body.size()));
    }

    const qint64 fcMac = kTextStart + qint64(body.size());
    const qint64 pnChar = (fcMac + kPage - 1) / kPage;
    const int paraPerPage = fodsPerPage(int(sizeof kPap));
    const qint64 paraPages = (qint64(paragraphs.size()) + paraPerPage - 1) / paraPerPage;
    const qint64 pnPara = pnChar + 1;
    const qint64 pnFfntb = pnPara + paraPages;
    const qint64 pnMac = pnFfntb + 1;
    if (paragraphEnds.size() != paragraphs.size() || pnMac > kMaxPages) {
        if (error)
            *error = QStringLiteral("The document is too large for a Write 3.0 file.");
        return false;
    }

    QByteArray out;
    out.reserve(qsizetype(pnMac * kPage));
    QByteArray header(kPage, '\0');
    putU16(header, 0, 0xBE31); // wIdent: a Write file without OLE objects
    putU16(header, 4, 0xAB00); // wTool
    putU32(header, 14, quint32(fcMac));
    putU16(header, 18, quint16(pnPara));
    // No footnotes, section properties, section table or page table: each table that is
    // missing starts where the next one does.
    for (qsizetype at : {20, 22, 24, 26, 28})
        putU16(header, at, quint16(pnFfntb));
    putU16(header, 96, quint16(pnMac));
    out.append(header);
    out.append(body);
    out.append(QByteArray(qsizetype(pnChar * kPage - fcMac), '\0'));

    // One character run covers the whole text.
    out.append(formattingPage(kTextStart, {quint32(fcMac)}, kChp, int(sizeof kChp)));

    // One paragraph run per paragraph.
    for (qsizetype first = 0; first < paragraphEnds.size(); first += paraPerPage) {
        const QList<quint32> limits = paragraphEnds.mid(first, paraPerPage);
        const quint32 fcFirst = first == 0 ? kTextStart : paragraphEnds[first - 1];
        out.append(formattingPage(fcFirst, limits, kPap, int(sizeof kPap)));
    }

    // The font table: one font, family roman, then the end mark.
    QByteArray fonts(kPage, '\0');
    const QByteArray face("Times New Roman");
    putU16(fonts, 0, 1);
    putU16(fonts, 2, quint16(1 + face.size() + 1));
    fonts[4] = char(0x10);
    fonts.replace(5, face.size(), face);
    putU16(fonts, 5 + face.size() + 1, 0);
    out.append(fonts);

    *document = std::move(out);
    return true;
}

} // namespace quillet
