#pragma once

#include <QString>
#include <QWidget>

class QListWidget;

namespace quillet {

class SSCommand;

// The label an attachment line shows for the attachment's type code.
QString AttachmentTypeLabel(int type);

// The attachment list: one line per attachment of the message shown in the viewer.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);

    QListWidget* List1 = nullptr;
    SSCommand* Command1 = nullptr; // Close

    // The lines shown, top to bottom.
    QStringList Lines() const;
};

} // namespace quillet
