/*
 * Turns the Internet menu's actions into work on the main window's text box. New and opened pages
 * pass the save prompt first and finish with the modified flag off; saving is handed to the file
 * commands. Markup of every kind takes one route: InsertMarkup joins the pieces in Text2, passes
 * the result through the system clipboard and puts it over the selection in Text1. The make
 * methods build the small windows and wire their buttons to that route, so a change to
 * InsertMarkup affects them all.
 */
#include "html/HtmlCommands.h"

#include "app/DocumentStorage.h"
#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "html/Backgrnd.h"
#include "html/Header.h"
#include "html/Insertimg.h"
#include "html/Inserttrg.h"
#include "html/Link.h"
#include "platform/CommonDialog.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

namespace quillet {

namespace {
const QString kQuote = QStringLiteral("\"");
} // namespace

// Both filters are description and pattern pairs split by bars, but in opposite order: the HTML
// pattern is first here and second in SaveFilter. An index that suits one list therefore picks the
// other kind of file in the other.
const QString HtmlCommands::OpenFilter = QStringLiteral("HTML documents (*.Htm)|*.Htm|All files (*.*)|*.*|");
const QString HtmlCommands::SaveFilter = QStringLiteral("All files (*.*)|*.*|HTML documents (*.Htm)|*.Htm");

HtmlCommands::HtmlCommands(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_header(&window, [this](QWidget* owner) { return makeHeader(owner); })
    , m_link(&window, [this](QWidget* owner) { return makeLink(owner); })
    , m_inserttrg(&window, [this](QWidget* owner) { return makeInserttrg(owner); })
    , m_insertimg(&window, [this](QWidget* owner) { return makeInsertimg(owner); })
    , m_backgrnd(&window, [this](QWidget* owner) { return makeBackgrnd(owner); })
{
    setObjectName(QStringLiteral("HtmlCommands"));
    connect(w.mnuInternetNHTML, &QAction::triggered, this, &HtmlCommands::NewHtmlDocument);
    connect(w.mnuInternetOpen, &QAction::triggered, this, &HtmlCommands::OpenHtmlDocument);
    connect(w.mnuInternetSave, &QAction::triggered, this, &HtmlCommands::SaveHtmlDocument);
    connect(w.mnuInternetBack, &QAction::triggered, this, [this] { m_backgrnd.Show(); });
    connect(w.mnuInternetImg, &QAction::triggered, this, [this] { m_insertimg.Show(); });
    connect(w.mnuInternetPara, &QAction::triggered, this, &HtmlCommands::InsertParagraph);
    connect(w.mnuInternetHead, &QAction::triggered, this, [this] { m_header.Show(); });
    connect(w.mnuInternetHyper, &QAction::triggered, this, [this] { m_link.Show(); });
    connect(w.mnuInternetTarget, &QAction::triggered, this, [this] { m_inserttrg.Show(); });
    connect(w.mnuInternetLine, &QAction::triggered, this, &HtmlCommands::InsertLine);
}

QStringList HtmlCommands::TemplatePieces()
{
    // One line of 1063 characters: runs of spaces are the only separators, so the tags
    // stand apart once the text box wraps the line.
    const auto piece = [](int spaces, const char* tag) -> QString {
        // A count of 0 gives an empty run, so the first piece starts directly with its tag.
        return QString(spaces, u' ') + QLatin1String(tag);
    };
    // The piece with the empty tag is 169 spaces and nothing else; with the 6 before the closing
    // body tag it leaves 175 spaces between the two body tags.
    return {piece(0, "<HTML>"),    piece(169, "<HEAD>"), piece(169, "<TITLE> Enter title here </TITLE>"),
            piece(136, "</HEAD>"), piece(169, "<BODY>"), piece(169, ""),
            piece(6, "</BODY>"),   piece(173, "</HTML>")};
}

void HtmlCommands::NewHtmlDocument()
{
    // A false answer leaves here, before the encoding, the line end or the text has been touched.
    if (!w.fileCommands()->SaveChangesPrompt())
        return;
    // A new page is a new document: UTF-8, and CR LF for the lines the user adds.
    w.Text1->SetEncoding(TextEncoding::Utf8);
    w.Text1->SetDefaultLineEnd(LineEnd::CrLf);
    // Each piece is a new assignment of the whole text, so the text box reports every step.
    const QStringList pieces = TemplatePieces();
    // The first piece replaces the old document; the loop starts at 1 and puts each further piece
    // after the text read back from the box.
    w.Text1->SetText(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        w.Text1->SetText(w.Text1->Text() + pieces.at(i));
    w.fileCommands()->ResetLook();
    w.document().MakeUntitled();
    // Comes after the assignments and the look reset, so the page starts unmodified whatever those
    // steps did to the flag.
    w.SetModified(false);
}

void HtmlCommands::OpenHtmlDocument()
{
    if (!w.fileCommands()->SaveChangesPrompt())
        return;
    w.CMDialog1->Filter = OpenFilter;
    w.CMDialog1->FilterIndex = 2;
    // As with File > Open, a cancelled dialog reads nothing and changes nothing: the name
    // it keeps was not chosen.
    if (!w.CMDialog1->ShowOpen())
        return;
    const QString path = w.document().DialogFileName();
    // A file too large to hold is refused before anything changes.
    if (ReadDocumentFile(w, path) == ReadOutcome::TooLarge)
        return;
    w.Text1->show();
    w.fileCommands()->RecordRecentPath(path);
    // Cleared after the read, so that loading the text can't leave the page marked as changed.
    w.SetModified(false);
}

void HtmlCommands::SaveHtmlDocument()
{
    // Always asks for a name, and stores no font settings for an HTML page.
    w.fileCommands()->SaveUnderNewName(SaveFilter, false);
}

// Needs at least one piece, since first() is called without a check. For a level 1 heading with
// the caption News the pieces are the opening tag, News and the closing tag, and they reach the
// document as one insertion.
void HtmlCommands::InsertMarkup(const QStringList& pieces, bool keepOnClipboard, QWidget* from)
{
    // SetText drops what the previous command left in Text2; the remaining pieces are then
    // appended in list order.
    w.Text2->SetText(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        w.Text2->AppendText(pieces.at(i));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(w.Text2->Text());
    // The markup is read back from the clipboard, so the clearing below has to wait until this
    // line is done.
    w.Text1->SetSelText(clipboard->text());
    if (!keepOnClipboard)
        clipboard->clear();
    // Null for the two commands that run straight from the menu, which have no window to hide.
    if (from)
        from->hide();
}

void HtmlCommands::InsertParagraph()
{
    // The true leaves the paragraph tag on the clipboard, where the user can paste it again; the
    // other markup commands leave the clipboard empty.
    InsertMarkup({QStringLiteral("<p>")}, true);
}

void HtmlCommands::InsertLine()
{
    InsertMarkup({QStringLiteral("<hr align=center>")});
}

Header* HtmlCommands::makeHeader(QWidget* owner)
{
    auto* win = new Header(owner);
    // Reads the caption when a button is clicked, not when the window is built. The three
    // connections each copy this lambda, because a reference to the local would dangle once
    // makeHeader returns.
    const auto heading = [this, win](const char* open, const char* close) {
        InsertMarkup({QLatin1String(open), win->Text1->text(), QLatin1String(close)}, false, win);
    };
    connect(win->SSCommand1, &SSCommand::Click, this, [heading] { heading("<H1>", "</H1>"); });
    connect(win->SSCommand2, &SSCommand::Click, this, [heading] { heading("<H2>", "</H2>"); });
    connect(win->SSCommand3, &SSCommand::Click, this, [heading] { heading("<H3>", "</H3>"); });
    return win;
}

Link* HtmlCommands::makeLink(QWidget* owner)
{
    auto* win = new Link(owner);
    connect(win->SSCommand1, &SSCommand::Click, this, [this, win] {
        InsertMarkup({QStringLiteral("<a href="), kQuote, win->Text1->text(), kQuote, QStringLiteral(">"),
                      win->Text2->text(), QStringLiteral("</a>")},
                     false, win);
    });
    // The user types the target's name; the command adds the "#" itself.
    connect(win->SSCommand2, &SSCommand::Click, this, [this, win] {
        // With Top as the target and Back as the caption, the address in quotes becomes #Top and
        // Back is the text shown.
        InsertMarkup({QStringLiteral("<a href="), kQuote, QStringLiteral("#"), win->Text1->text(), kQuote,
                      QStringLiteral(">"), win->Text2->text(), QStringLiteral("</a>")},
                     false, win);
    });
    return win;
}

Inserttrg* HtmlCommands::makeInserttrg(QWidget* owner)
{
    auto* win = new Inserttrg(owner);
    connect(win->SSCommand1, &SSCommand::Click, this, [this, win] {
        // The closing tag follows the opening one at once, so the target encloses no text and just
        // marks the caret's place. A name typed as Top here is what an internal link to Top refers
        // to.
        InsertMarkup({QStringLiteral("<a name="), kQuote, win->Text1->text(), kQuote, QStringLiteral(">"),
                      QStringLiteral("</a>")},
                     false, win);
    });
    return win;
}

Insertimg* HtmlCommands::makeInsertimg(QWidget* owner)
{
    auto* win = new Insertimg(owner);
    connect(win->SSCommand1, &SSCommand::Click, this, [this, win] {
        // The path is typed without a scheme; for C:/Temp/Example.Jpg the prefix puts three
        // slashes before the drive letter.
        InsertMarkup({QStringLiteral("<img src="), kQuote, QStringLiteral("file:///"), win->Text1->text(), kQuote,
                      QStringLiteral(">")},
                     false, win);
    });
    return win;
}

Backgrnd* HtmlCommands::makeBackgrnd(QWidget* owner)
{
    auto* win = new Backgrnd(owner);
    connect(win->SSCommand1, &SSCommand::Click, this, [this, win] {
        // Builds the image address as makeInsertimg does, but places it in a body tag's background
        // attribute.
        InsertMarkup({QStringLiteral("<body background="), kQuote, QStringLiteral("file:///"), win->Text1->text(),
                      kQuote, QStringLiteral(">")},
                     false, win);
    });
    return win;
}

} // namespace quillet
