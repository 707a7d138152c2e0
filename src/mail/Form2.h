#pragma once

#include <QString>
#include <QWidget>

namespace quillet {

class Form1;
class SSCommand;
class TextBox;
class SSPanel;

// The message viewer: date, sender and body of one received message, and its attachments.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(Form1& list, QWidget* parent = nullptr);

    SSPanel* SSPanel1 = nullptr;   // date and time received
    SSPanel* SSPanel2 = nullptr;   // sender
    TextBox* Text1 = nullptr;      // body
    SSCommand* Command2 = nullptr; // Show attachments
    SSCommand* Command1 = nullptr; // Close

    // Shows the opened message with the store's key from the list window's messages control,
    // which keeps it whole while the viewer shows it, so its attachments can be listed even
    // after a later fetch has left it out of the unread set. A large body goes in the way a
    // large file does, the event loop running meanwhile; the mail windows take no input until
    // it is in.
    // False, with the viewer withdrawn, when the control holds no such message.
    bool Fill(const QString& key);

    // Empties and hides the viewer when the message chosen in the list cannot be shown, so
    // it never goes on showing an earlier one.
    void Withdraw();

    // The Show attachments button.
    void ListAttachments();

private:
    Form1& m_list;
    QString m_key; // of the message shown
};

} // namespace quillet
