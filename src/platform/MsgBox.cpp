/*
 * Turns a Windows-style numeric style into a modal Qt message box and its answer back into a
 * MsgResult. The two MsgBox overloads share one path: an installed responder gets the whole
 * request first, and only without one is a box built and run. Each button set also names its
 * Escape button, so closing the window gives a defined answer.
 */
#include "platform/MsgBox.h"

#include "platform/PlainText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace quillet {

namespace {
MsgBoxResponder& responder()
{
    // Built on first use and empty until set, so it doesn't depend on the order in which static
    // objects are initialized.
    static MsgBoxResponder installed;
    return installed;
}
} // namespace

void SetMsgBoxResponder(MsgBoxResponder r)
{
    // An empty function brings the real boxes back.
    responder() = std::move(r);
}

MsgResult MsgBox(const QString& text, int style, const QString& title)
{
    return MsgBox(text, style, title, {});
}

MsgResult MsgBox(const QString& text, int style, const QString& title, const QStringList& buttons)
{
    if (responder())
        return responder()(MsgBoxRequest{text, style, title, buttons});

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(PlainWindowTitle(title));
    // Texts quote file names and settings: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // Icon and buttons are read apart: 36 is 32 + 4, a question mark with Yes and No.
    switch (style & 0xF0) {
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    case 64:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    const bool yesNoCancel = (style & 0x0F) == 3;
    const bool yesNo = (style & 0x0F) == 4;
    if (yesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (yesNo) {
        // Asked before overwriting something: Enter and Escape keep it.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        // Any other low nibble ends here with a single OK button.
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    const QMessageBox::StandardButton order[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    // Captions go by position, and button() gives null for a button the box lacks, so a third
    // caption on a Yes/No box is ignored.
    for (qsizetype i = 0; i < std::min<qsizetype>(buttons.size(), 3); ++i) {
        if (QAbstractButton* button = box.button(order[i]))
            button->setText(buttons.at(i));
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        return yesNoCancel ? MsgResult::Cancel : yesNo ? MsgResult::No : MsgResult::OK;
    }
}

} // namespace quillet
