#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace quillet {

class SSCommand;
class SSPanel;

// What the information windows share: a fixed grey window without a maximise button,
// centred labels and pictures (on a raised panel, where the window has one), and an OK
// button that hides the window.
class InfoWindow : public QWidget {
    Q_OBJECT
public:
    SSPanel* SSPanel1 = nullptr; // null in a window without a panel
    SSCommand* SSCommand1 = nullptr;

    // The copyright lines shown in these windows.
    static const QString ProductCopyright;
    static const QString MailCopyright;
    static const QString WebCopyright;

protected:
    InfoWindow(QWidget* parent, const char* name, const QString& caption, int widthTwips, int heightTwips);

    // The raised panel that holds the labels and pictures; place in twips.
    void AddPanel(QRect place);
    // Into the panel when there is one, else into the window.
    QLabel* AddLabel(const char* name, QRect place, const QString& text, const QString& font = QString(),
                     qreal points = 0, bool italic = false);
    QLabel* AddPicture(const char* name, QRect place, const QPixmap& picture);
    // The OK button, in the panel when inPanel.
    void AddOk(QRect place, bool inPanel);

private:
    QWidget* contentParent();
};

} // namespace quillet
