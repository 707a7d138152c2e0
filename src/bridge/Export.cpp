/*
 * Holds the table of export formats and builds the window that offers them. Each table row
 * supplies a button's name, position and caption, along with the file name, format number and
 * messages that BridgeCommands uses when the button is clicked. The window itself acts only on
 * Exit.
 */
#include "bridge/Export.h"

#include "bridge/DocumentWriters.h"
#include "threed/SSCommand.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

namespace quillet {

const std::array<ExportFormat, 5>& ExportFormats()
{
    // Built on the first call and kept until the program ends. BridgeCommands captures references
    // to these rows in its click handlers, so the table must not become a temporary or be rebuilt.
    // The file name does not identify a row: the first and fourth both use Export1.Doc and differ
    // in format.
    static const std::array<ExportFormat, 5> formats = {{
        {"SSCommand1", 120, QStringLiteral("Microsoft Word document (.Doc)"), QStringLiteral("Export1.Doc"),
         kFormatWord97, QStringLiteral("Your document has been saved as a Word document."),
         QStringLiteral("This exports your file as a Word document. Requires MS Word to be present on user's system.")},
        {"SSCommand2", 840, QStringLiteral("Rich Text document (.Rtf)"), QStringLiteral("Export1.Rtf"), kFormatRtf,
         QStringLiteral("Your document has been saved as a Rich Text document."),
         QStringLiteral(
             "This exports your file as a Rich Text document. Requires MS Word to be present on user's system.")},
        {"SSCommand3", 1560, QStringLiteral("Write 3.0 document (.Wri)"), QStringLiteral("Export1.Wri"), kFormatWrite3,
         QStringLiteral("Your document has been saved as a Write 3.0 document."),
         QStringLiteral(
             "This exports your file as a Write 3.0 document. Requires MS Word to be present on user's system.")},
        {"SSCommand4", 2280, QStringLiteral("WordPerfect 5.x for Windows document"), QStringLiteral("Export1.Doc"),
         kFormatWordPerfect5, QStringLiteral("Your document has been saved as a WordPerfect 5.x document."),
         QStringLiteral("This exports your file as a WordPerfect 5.x document. Requires MS Word to be present on "
                        "user's system.")},
        {"SSCommand5", 3000, QStringLiteral("MS-DOS Text document"), QStringLiteral("Export1.Txt"), kFormatDosText,
         QStringLiteral("Your document has been saved as an MS-DOS Text document."),
         QStringLiteral(
             "This exports your file as an MS-DOS Text document. Requires MS Word to be present on user's system.")},
    }};
    return formats;
}

namespace {

SSCommand* makeButton(QWidget* parent, const char* name, int top, const QString& caption)
{
    auto* button = new SSCommand(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Positions are in twips. Rows in the table are 720 apart and a button is 615 high, which
    // leaves a gap of 105: the first ends at 120 + 615 = 735 and the second starts at 840. A
    // taller button needs wider steps in the table.
    button->setGeometry(TwipsRect(0, top, 3135, 615));
    return button;
}

} // namespace

Export::Export(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Export"));
    setWindowTitle(QStringLiteral("Export..."));
    ApplyWindowLook(*this);
    setFixedSize(TwipsRect(0, 0, 3165, 5940).size());

    const auto& formats = ExportFormats();
    // Button and row must keep the same index. BridgeCommands pairs FormatButtons() with
    // ExportFormats() by position, so a swap here would put one format's caption on a button that
    // saves another.
    SSCommand1 = makeButton(this, formats[0].button, formats[0].top, formats[0].caption);
    SSCommand2 = makeButton(this, formats[1].button, formats[1].top, formats[1].caption);
    SSCommand3 = makeButton(this, formats[2].button, formats[2].top, formats[2].caption);
    SSCommand4 = makeButton(this, formats[3].button, formats[3].top, formats[3].caption);
    SSCommand5 = makeButton(this, formats[4].button, formats[4].top, formats[4].caption);
    // Exit has no table row, so it gets no export handler. It ends at 5280 + 615 = 5895, within
    // the window height of 5940.
    SSCommand6 = makeButton(this, "SSCommand6", 5280, QStringLiteral("Exit"));
    // Hiding keeps the window and the click connections made by BridgeCommands alive.
    connect(SSCommand6, &SSCommand::Click, this, &QWidget::hide);
}

} // namespace quillet
