#pragma once

#include "ui/ToolWindow.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace quillet {

class Backgrnd;
class Header;
class Inserttrg;
class Insertimg;
class Link;
class Quillet;

// The Internet menu's page commands: a new page from the HTML template, opening and saving
// pages with their own filters, and inserting markup at the caret, five kinds of it through
// small windows that ask for the texts to put in.
class HtmlCommands : public QObject {
    Q_OBJECT
public:
    explicit HtmlCommands(Quillet& window);

    static const QString OpenFilter;
    static const QString SaveFilter;
    // The page skeleton in the pieces New HTML document assigns one after the other.
    static QStringList TemplatePieces();

    void NewHtmlDocument();
    void OpenHtmlDocument();
    void SaveHtmlDocument();

    void InsertParagraph();
    void InsertLine();

private:
    // Builds the pieces in the staging box and hands the markup over to the document
    // through the clipboard, replacing the selection. The clipboard is left empty unless
    // keepOnClipboard; a window the command came from is hidden.
    void InsertMarkup(const QStringList& pieces, bool keepOnClipboard = false, QWidget* from = nullptr);

    Header* makeHeader(QWidget* owner);
    Link* makeLink(QWidget* owner);
    Inserttrg* makeInserttrg(QWidget* owner);
    Insertimg* makeInsertimg(QWidget* owner);
    Backgrnd* makeBackgrnd(QWidget* owner);

    Quillet& w;
    ToolWindow<Header> m_header;
    ToolWindow<Link> m_link;
    ToolWindow<Inserttrg> m_inserttrg;
    ToolWindow<Insertimg> m_insertimg;
    ToolWindow<Backgrnd> m_backgrnd;
};

} // namespace quillet
