#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quillet {

class SSCommand;

// What the five markup windows share: a small grey window without a maximise button at its
// designed place, with centred labels, one-line text boxes and 3-D buttons placed in twips.
class MarkupWindow : public QWidget {
    Q_OBJECT
public:
    // The start texts of the boxes that ask for a help file or an image path.
    static const QString HelpText;
    static const QString ImagePrompt;
    static const QString ExampleImage;

protected:
    MarkupWindow(QWidget* parent, const char* name, const QString& caption, QRect place);

    QLabel* AddLabel(const char* name, QRect place, const QString& text, Qt::Alignment alignment = Qt::AlignHCenter);
    QLineEdit* AddTextBox(const char* name, QRect place, const QString& text);
    SSCommand* AddButton(const char* name, QRect place, const QString& caption);
};

} // namespace quillet
