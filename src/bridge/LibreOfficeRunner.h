#pragma once

#include <QString>
#include <QStringView>

namespace quillet {

// Writes Word 97 documents with LibreOffice, run headless as a separate process on a
// profile of its own (two runs on one profile fail). While it runs the windows keep
// painting but take no input, and a run that outlasts the time limit is killed.
class LibreOfficeRunner {
public:
    // The installed LibreOffice (soffice, else libreoffice on the search path). The
    // environment variable QUILLET_LIBREOFFICE, when set, names the program instead; set
    // to a path that does not exist it stands for a machine without LibreOffice.
    LibreOfficeRunner();

    void SetProgram(const QString& program) { m_program = program; }
    void SetTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }

    // Writes text as a Word 97 document to path (absolute), replacing an existing file
    // atomically. Returns false, with a reason a user can read in *error, when nothing
    // was written.
    bool WriteWord97(QStringView text, const QString& path, QString* error) const;

private:
    QString m_program;
    int m_timeLimit = 180000;
};

} // namespace quillet
