#include "edit/Inschr.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QAction>
#include <QPushButton>

namespace quillet {

const std::array<int, 36> Inschr::Codes = {161, 162, 164, 165, 167, 168, 169, 170, 171, 172, 173, 174,
                                           175, 176, 177, 178, 179, 181, 182, 183, 184, 185, 186, 187,
                                           188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199};

Inschr::Inschr(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Inschr"));
    setWindowTitle(QStringLiteral("Quillet '97 - Insert character"));
    ApplyWindowLook(*this);
    setFixedSize(TwipsRect(0, 0, 4845, 2325).size());

    Frame1 = new SSFrame(QStringLiteral("Characters available"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 120, 4575, 1575));
    for (int n = 1; n <= 36; ++n) {
        const int row = (n - 1) / 12;
        const int column = (n - 1) % 12;
        auto* button = new QPushButton(QString(QChar(Codes[n - 1])), Frame1);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        button->setGeometry(TwipsRect(120 + 360 * column, 240 + 360 * row, 375, 375));
        // A screen reader reads the other captions as they are; this one draws as nothing.
        if (Codes[n - 1] == 173)
            button->setAccessibleName(QStringLiteral("soft hyphen"));
        Command.append(button);
    }

    SSCommand1 = new SSCommand(QStringLiteral("Done"), this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setGeometry(TwipsRect(120, 1800, 4575, 375));
    connect(SSCommand1, &SSCommand::Click, this, &QWidget::hide);
}

InschrController::InschrController(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_window(&window, [this](QWidget* owner) {
        auto* win = new Inschr(owner);
        for (qsizetype i = 0; i < win->Command.size(); ++i) {
            const int code = Inschr::Codes[size_t(i)];
            connect(win->Command.at(i), &QPushButton::clicked, this, [this, code] { AppendCharacter(code); });
        }
        return win;
    })
{
    setObjectName(QStringLiteral("InschrController"));
    connect(w.mnuEditInschr, &QAction::triggered, this, [this] { Show(); });
}

void InschrController::AppendCharacter(int code)
{
    // The character always goes to the very end, and the caret and view go back to the
    // start with nothing selected and nothing left to undo, as after an assignment of the
    // whole text; appending keeps that cheap on a document of any size.
    w.Text1->AppendText(QString(QChar(code)));
    w.Text1->ForgetUndo();
    w.Text1->SetSelStart(0);
}

} // namespace quillet
