#include "compose/Composition.h"

#include "app/Quillet.h"
#include "bridge/BridgeCommands.h"
#include "diagnostics/Diagnostics.h"
#include "edit/Colours.h"
#include "edit/EditCommands.h"
#include "edit/Find.h"
#include "edit/Formatting.h"
#include "edit/Inschr.h"
#include "html/HtmlCommands.h"
#include "info/InfoCommands.h"
#include "mail/MailCommands.h"
#include "print/Printing.h"
#include "recovery/Recovery.h"
#include "toolbar/DescriptionLine.h"
#include "toolbar/StatusBar.h"
#include "toolbar/Toolbar.h"

namespace quillet {

namespace {

void BuildControllers(Quillet& w)
{
    auto* edit = new EditCommands(w);
    new Formatting(w);
    new Colours(w);
    auto* toolbar = new Toolbar(w);
    new DescriptionLine(w);
    new StatusBar(w);
    new HtmlCommands(w);
    new InschrController(w);
    new FindController(w);
    new InfoCommands(w);
    new Printing(w);
    new Diagnostics(w);
    new BridgeCommands(w);
    new MailCommands(w);
    // Last: it subscribes to the text box's edits and the marker after every feature.
    new recovery::Recovery(w);

    // The Print and Spell buttons carry commands of other features and have no menu item of
    // their own to trigger (their menu items click them).
    QObject::connect(toolbar, &Toolbar::PrintClicked, &w, [&w] { ShowPrintme(w); });
    QObject::connect(toolbar, &Toolbar::SpellingClicked, &w, [&w] { CheckSpelling(w); });
    // The Cut, Copy and Paste buttons take the Edit menu's steps, one implementation of each.
    QObject::connect(toolbar, &Toolbar::CutClicked, edit, &EditCommands::Cut);
    QObject::connect(toolbar, &Toolbar::CopyClicked, edit, &EditCommands::Copy);
    QObject::connect(toolbar, &Toolbar::PasteClicked, edit, &EditCommands::Paste);
}

} // namespace

std::unique_ptr<Quillet> MakeEditor(const SystemFacts& facts)
{
    auto window = std::make_unique<Quillet>();
    BuildControllers(*window);
    window->Start(facts);
    return window;
}

recovery::Recovery& JournalOf(const Quillet& window)
{
    auto* journal = window.findChild<recovery::Recovery*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(journal);
    return *journal;
}

} // namespace quillet
