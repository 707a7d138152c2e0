// Loading documents whose lines are far wider than the text box: one long word, and one long
// line of ordinary words. Prints the time until the box is painted.
#include "textbox/TextBox.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int kb : {64, 256, 1024, 4096}) {
        for (bool words : {false, true}) {
            QString text(kb * 1024, QLatin1Char('x'));
            if (words)
                for (qsizetype i = 7; i < text.size(); i += 8)
                    text[i] = QLatin1Char(' ');
            quillet::TextBox box;
            box.resize(785, 385);
            box.show();
            QElapsedTimer timer;
            timer.start();
            box.SetText(text);
            box.repaint();
            QApplication::processEvents();
            std::printf("%5d kB line of %s: %lld ms\n", kb, words ? "words  " : "one word", timer.elapsed());
        }
    }
    return 0;
}
