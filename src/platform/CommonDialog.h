#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillet {

// The Open and Save dialog of the main window, with the members the program uses.
// Filter is a list of "description|pattern" pairs separated by "|"; FilterIndex counts
// the pairs from 1. FileName is offered first and holds the path the user last confirmed.
class CommonDialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString Filter;
    int FilterIndex = 0;
    QString FileName;

    // Show the dialog; true when the user confirmed a path (then in FileName),
    // false when cancelled (FileName unchanged).
    bool ShowOpen();
    bool ShowSave();

    struct Pair {
        QString description;
        QString pattern;
    };
    static QList<Pair> ParseFilter(const QString& filter);

    // What a chooser is asked; a test sets a chooser on its dialog that answers instead of a person.
    struct Request {
        bool save = false;
        QList<Pair> filters;
        int filterIndex = 0; // 0-based index into filters, clamped
        QString fileName;
    };
    using Chooser = std::function<std::optional<QString>(const Request&)>;
    // Empty: Qt's file dialog.
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

private:
    bool show(bool save);
    Chooser m_chooser;
};

} // namespace quillet
