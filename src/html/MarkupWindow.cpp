/*
 * Gives the markup windows their frame, fixed size and position, and builds their labels, fields
 * and buttons. A derived constructor passes its place here and then calls the Add methods, which
 * make each control a child of the window, so Qt deletes it with the window.
 */
#include "html/MarkupWindow.h"

#include "threed/SSCommand.h"
#include "ui/Pictures.h"
#include "ui/WindowLook.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

const QString MarkupWindow::HelpText = QStringLiteral("For more help, please refer to Help.Doc.");
const QString MarkupWindow::ImagePrompt =
    QStringLiteral("Please insert the name and path of your image here (example: C:/Temp/Example.Jpg):");
const QString MarkupWindow::ExampleImage = QStringLiteral("C:/Temp/Example.Jpg");

// CustomizeWindowHint switches off the default title bar hints, so just the ones listed apply.
MarkupWindow::MarkupWindow(QWidget* parent, const char* name, const QString& caption, QRect place)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    ApplyWindowLook(*this);
    setFixedSize(place.size());
    move(place.topLeft());
}

QLabel* MarkupWindow::AddLabel(const char* name, QRect place, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    // Keeps Qt from guessing at rich text, so a caption containing tags would show them literally.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    // Callers choose the horizontal part only; the top alignment is added for all labels.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QLineEdit* MarkupWindow::AddTextBox(const char* name, QRect place, const QString& text)
{
    auto* box = new QLineEdit(text, this);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    return box;
}

SSCommand* MarkupWindow::AddButton(const char* name, QRect place, const QString& caption)
{
    auto* button = new SSCommand(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

} // namespace quillet
