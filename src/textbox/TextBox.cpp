/*
 * Wraps TextView as a text box with plain properties for text, selection, font and colours. Text
 * and selection calls go to the base view and its document, while fonts and colours are applied
 * through the widget's own font and palette. Impl holds just what those cannot give back: the
 * default line end, the encoding and the colours as numbers. Setting the selected text and
 * appending do nothing while a text is loading.
 */
#include "textbox/TextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace quillet {

QString ClipboardPlainText()
{
    return textbox::TextView::PlainText(QGuiApplication::clipboard()->mimeData());
}

namespace {

// Red is in the lowest byte: 0xFF8000 gives red 0, green 0x80 and blue 0xFF.
QColor FromWindowsColour(quint32 colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QString LineEndText(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::Lf:
        return QStringLiteral("\n");
    case LineEnd::Cr:
        return QStringLiteral("\r");
    // None has no text of its own and falls back to CR LF.
    case LineEnd::CrLf:
    case LineEnd::None:
        break;
    }
    return QStringLiteral("\r\n");
}

} // namespace

// The colours are kept as numbers so that the getters need not convert back from the palette.
struct TextBox::Impl {
    LineEnd defaultLineEnd = LineEnd::CrLf;
    TextEncoding encoding = TextEncoding::Utf8;
    quint32 foreColour = 0x000000;
    quint32 backColour = 0xFFFFFF;
};

TextBox::TextBox(QWidget* parent)
    : TextView(parent)
    , d(std::make_unique<Impl>())
{
    // Applies the defaults of Impl, so the getters and the screen agree from the start.
    QPalette p = palette();
    p.setColor(QPalette::Text, FromWindowsColour(d->foreColour));
    p.setColor(QPalette::Base, FromWindowsColour(d->backColour));
    // HideSelection off: the selection looks the same with and without the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    QFont f = font();
    f.setFamily(QStringLiteral("Times New Roman"));
    f.setPointSizeF(12);
    setFont(f);

    // Passes on each Changed of the view as Change.
    connect(this, &TextView::Changed, this, &TextBox::Change);
}

TextBox::~TextBox() = default;

QString TextBox::Text() const
{
    return Document().Text();
}

textbox::StoredText TextBox::Stored() const
{
    return Document().Stored();
}

void TextBox::SetText(const QString& text)
{
    Assign(text, {});
}

void TextBox::LoadText(const textbox::StoredText& text, const std::function<void(int)>& progress)
{
    // Assign gets a callable function here even when the caller gave none, whereas SetText hands
    // it an empty one.
    Assign(text, progress ? progress : std::function<void(int)>([](int) {}));
}

qsizetype TextBox::Length() const
{
    return Document().Length();
}

qsizetype TextBox::LineCount() const
{
    return Document().LineCount();
}

QString TextBox::Mid(qsizetype at, qsizetype length) const
{
    return Document().Mid(at, length);
}

bool TextBox::ForEachSpan(const std::function<bool(textbox::TextSpan)>& visit) const
{
    return Document().ForEachSpan(visit);
}

qsizetype TextBox::SelStart() const
{
    return SelectionStart();
}

void TextBox::SetSelStart(qsizetype start)
{
    // Collapses the selection, so the start has to be set before the length: start 5, then length
    // 3, selects [5, 8).
    Select(start, start);
}

qsizetype TextBox::SelLength() const
{
    return SelectionEnd() - SelectionStart();
}

void TextBox::SetSelLength(qsizetype length)
{
    const qsizetype start = SelectionStart();
    // A negative length becomes 0 and a long one stops at the end of the text: with 10 units and
    // start 8, length 5 selects [8, 10).
    Select(start, start + qMax<qsizetype>(0, qMin(length, Length() - start)));
}

QString TextBox::SelText() const
{
    return SelectedText();
}

void TextBox::SetSelText(const QString& text)
{
    if (IsLoading() || (!HasSelection() && text.isEmpty()))
        return; // nothing changes, so no Change either
    ReplaceSelection(text);
}

void TextBox::AppendText(const QString& text)
{
    if (IsLoading() || text.isEmpty())
        return;
    const qsizetype end = Length();
    // Must be read before the insertion, which moves the end. The caret follows the new text only
    // if it stood at the end with nothing selected.
    const bool caretAtEnd = Caret() == end && Anchor() == end;
    Replace(end, 0, text, EditKind::Command, false);
    if (caretAtEnd)
        Select(Length(), Length(), false);
}

void TextBox::Undo()
{
    // The qualified name is needed: a bare Undo() would call this method again without end.
    TextView::Undo();
}

void TextBox::ForgetUndo()
{
    TextView::ForgetUndo();
}

LineEnd TextBox::DefaultLineEnd() const
{
    return d->defaultLineEnd;
}

void TextBox::SetDefaultLineEnd(LineEnd lineEnd)
{
    // None is never stored, so DefaultLineEnd always names a real break.
    d->defaultLineEnd = lineEnd == LineEnd::None ? LineEnd::CrLf : lineEnd;
    SetNewLine(LineEndText(d->defaultLineEnd));
}

TextEncoding TextBox::Encoding() const
{
    return d->encoding;
}

void TextBox::SetEncoding(TextEncoding encoding)
{
    // Only remembered; the text held is not converted here.
    d->encoding = encoding;
}

QString TextBox::FontName() const
{
    return font().family();
}

void TextBox::SetFontName(const QString& name)
{
    // Starts from the current font so that size and style survive, as in the other font setters.
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}

qreal TextBox::FontSize() const
{
    return font().pointSizeF();
}

// Returns false and leaves the font alone for a size outside 1 to 2000, both ends allowed. NaN
// needs the isfinite test, since it would pass both comparisons.
bool TextBox::SetFontSize(qreal points)
{
    // From 1 point, the smallest a size box takes: a size far below that draws nothing, and
    // one far above the largest cannot be laid out.
    if (!std::isfinite(points) || points < 1 || points > 2000)
        return false;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    return true;
}

bool TextBox::FontBold() const
{
    return font().bold();
}

void TextBox::SetFontBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

bool TextBox::FontItalic() const
{
    return font().italic();
}

void TextBox::SetFontItalic(bool on)
{
    QFont f = font();
    f.setItalic(on);
    setFont(f);
}

bool TextBox::FontUnderline() const
{
    return font().underline();
}

void TextBox::SetFontUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

quint32 TextBox::ForeColor() const
{
    return d->foreColour;
}

void TextBox::SetForeColor(quint32 colour)
{
    // The top byte is dropped, so 0x800000FF is stored and returned as 0x0000FF.
    d->foreColour = colour & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Text, FromWindowsColour(d->foreColour));
    setPalette(p);
}

quint32 TextBox::BackColor() const
{
    return d->backColour;
}

void TextBox::SetBackColor(quint32 colour)
{
    d->backColour = colour & 0xFFFFFF;
    // Works on a copy of the current palette, so the text and highlight colours are kept.
    QPalette p = palette();
    p.setColor(QPalette::Base, FromWindowsColour(d->backColour));
    setPalette(p);
}

} // namespace quillet
