#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace nuspell {
inline namespace v5 {
class Dictionary;
}
} // namespace nuspell

namespace quillet {

// The locale the user's spelling follows: LC_ALL, else LC_MESSAGES, else LANG, with the
// codeset and modifier taken off ("de_DE.UTF-8@euro" gives "de_DE"). Empty for C and POSIX.
QString SpellingLocaleName();

// The folders searched for Hunspell dictionaries: DICPATH, the user's and the system's.
QStringList DefaultDictionaryFolders();

// The .aff file of the dictionary for the locale: the exact name, else any dictionary of the
// same language, else an English one. Empty when none is installed.
QString FindDictionary(const QString& localeName, const QStringList& folders);

// Where words the user adds are kept: one word a line, UTF-8, in the user's data folder.
QString PersonalWordListPath();

// A Hunspell dictionary loaded through Nuspell, with the user's personal word list on top.
class SpellingDictionary {
public:
    ~SpellingDictionary();
    SpellingDictionary(const SpellingDictionary&) = delete;
    SpellingDictionary& operator=(const SpellingDictionary&) = delete;

    // Loads the dictionary whose .aff file is at affPath and the word list at wordListPath
    // (missing is an empty list). Null, with the reason in *error, when it cannot be read.
    static std::unique_ptr<SpellingDictionary> Load(const QString& affPath, const QString& wordListPath,
                                                    QString* error);

    QString Name() const { return m_name; }
    bool IsKnown(const QString& word) const;
    QStringList Suggestions(const QString& word) const;

    // Accepts the word from now on and keeps it in the personal word list. False, with the
    // reason, when the list could not be written (the word is still accepted for this check).
    bool Add(const QString& word, QString* error);

private:
    SpellingDictionary() = default;

    std::unique_ptr<nuspell::Dictionary> m_dictionary;
    QString m_name;
    QString m_wordListPath;
    QSet<QString> m_personal;
};

} // namespace quillet
