#pragma once

#include <QString>

namespace quillet {

// An initialization file read and written one value at a time, the way the Windows
// private-profile calls do it: "[name]" opens a section, "key=value" lines follow.
//
// Reading: section names and keys match regardless of letter case; whitespace around keys
// and values is dropped and a value in double quotes loses them; lines before the first
// section belong to no section; the first matching section, and in it the first matching
// key, wins. A line without "=" is not a key.
//
// Section names are document paths, and a path may contain "]". So a header's name is the
// text between the first "[" and the LAST "]" of its line: "[C:\a]b]" names "C:\a]b".
// The price is that nothing may follow the closing "]" of a header that itself has a "]".
//
// Each line is decoded on its own: as UTF-8 when its bytes are valid UTF-8, else as
// Windows-1252, so a hand-edited line in the old code page reads right even in a file the
// program has since written UTF-8 lines into. New lines are written as UTF-8; a changed
// line keeps the old code page when the new value fits in it, else becomes UTF-8 as a whole,
// so that no line mixes the two.
class ProfileFile {
public:
    explicit ProfileFile(QString path);

    // The settings file in the user's configuration folder. Creates no folder.
    static QString DefaultPath();

    const QString& Path() const;

    // The value of key in section, or def when the file, section or key is missing; the
    // result is cut to bufferSize - 1 characters, as a fixed buffer of that size would.
    QString GetString(const QString& section, const QString& key, const QString& def, int bufferSize = 64) const;

    // Replaces the key's value, or adds the key after the last key of its section, or adds
    // the section at the end of the file. Every other line keeps its bytes; new lines take
    // the file's own line end (CR LF in a new file). The file and its folder are created on
    // first write, and the file is replaced atomically with its permissions kept.
    // Returns false, leaving the file as it was, when the file cannot be written or when a
    // name or value cannot be held by the format (line breaks, NUL, a key with "=" or
    // surrounding whitespace, a section name with surrounding whitespace).
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

} // namespace quillet
