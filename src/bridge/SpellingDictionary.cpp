/*
 * Picks a Hunspell dictionary for the user's locale, loads it through Nuspell and answers which
 * words are known. A locale name and a list of folders go into FindDictionary, and the .aff path
 * it returns goes into Load, which also reads the personal word list. From then on IsKnown asks
 * the personal words before Nuspell, and Add puts a word both into memory and into the list file.
 * A failed load or write comes back as null or false with a message.
 */
#include "bridge/SpellingDictionary.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <nuspell/dictionary.hxx>
#include <nuspell/finder.hxx>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace quillet {

namespace {

// A dictionary counts only when its .aff and .dic files are both there; otherwise aff is left as
// it was.
bool dictionaryIn(const QString& folder, const QString& stem, QString* aff)
{
    const QString affPath = QDir(folder).filePath(stem + QLatin1String(".aff"));
    const QString dicPath = QDir(folder).filePath(stem + QLatin1String(".dic"));
    if (!QFileInfo(affPath).isFile() || !QFileInfo(dicPath).isFile())
        return false;
    *aff = affPath;
    return true;
}

// The names of every dictionary in the folders, in search order, the first of a name only.
QList<QPair<QString, QString>> installedDictionaries(const QStringList& folders)
{
    QList<QPair<QString, QString>> found; // stem, .aff path
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QStringList stems;
        // Sorting by name makes the choice among several dictionaries of one language the same on
        // each run.
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name))
            stems << info.completeBaseName();
        for (const QString& stem : stems) {
            QString aff;
            // A name is marked as seen only when its pair is complete, so a lone .aff in an early
            // folder does not hide a whole dictionary in a later one.
            if (!seen.contains(stem) && dictionaryIn(folder, stem, &aff)) {
                seen.insert(stem);
                found.append({stem, aff});
            }
        }
    }
    return found;
}

// Hunspell dictionaries are named "de_DE" or, on some systems, "de-DE".
bool sameName(const QString& stem, const QString& name)
{
    QString a = stem;
    QString b = name;
    return a.replace(QLatin1Char('-'), QLatin1Char('_'))
               .compare(b.replace(QLatin1Char('-'), QLatin1Char('_')), Qt::CaseInsensitive) == 0;
}

QString languageOf(const QString& name)
{
    // "de_DE" and "de-DE" both give "de"; a name without a separator, such as "eo", is taken
    // whole.
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return (cut < 0 ? name : name.left(cut)).toLower();
}

QString findByLanguage(const QList<QPair<QString, QString>>& installed, const QString& localeName)
{
    // The exact name is tried over the whole list before the language alone. With de_AT and de_DE
    // installed, "de_DE" finds its own dictionary although de_AT comes first, while "de_CH" gets
    // de_AT.
    for (const auto& [stem, aff] : installed)
        if (sameName(stem, localeName))
            return aff;
    const QString language = languageOf(localeName);
    for (const auto& [stem, aff] : installed)
        if (languageOf(stem) == language)
            return aff;
    return QString();
}

QSet<QString> readWordList(const QString& path)
{
    QSet<QString> words;
    QFile list(path);
    // A list that cannot be opened gives an empty set.
    if (list.open(QIODevice::ReadOnly)) {
        const QStringList lines =
            QString::fromUtf8(list.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+")));
        // The line end after the last word leaves an empty piece in the split, which is no word.
        for (const QString& word : lines)
            if (!word.isEmpty())
                words.insert(word);
    }
    return words;
}

} // namespace

QString SpellingLocaleName()
{
    QString name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        name = qEnvironmentVariable(variable);
        // The first variable that is set decides, even when it names no language: LC_ALL=C with
        // LANG=de_DE gives an empty name, not "de_DE".
        if (!name.isEmpty())
            break;
    }
    // The cut comes before the comparison, so "C.UTF-8" becomes "C" and counts as no locale.
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        name.truncate(cut);
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QString();
    return name;
}

QStringList DefaultDictionaryFolders()
{
    std::vector<std::filesystem::path> paths;
    nuspell::append_default_dir_paths(paths);
    QStringList folders;
    for (const std::filesystem::path& path : paths)
        folders << QString::fromStdString(path.string());
    // The first of each duplicate stays, which keeps the search order.
    folders.removeDuplicates();
    return folders;
}

QString FindDictionary(const QString& localeName, const QStringList& folders)
{
    const QList<QPair<QString, QString>> installed = installedDictionaries(folders);
    if (!localeName.isEmpty()) {
        const QString aff = findByLanguage(installed, localeName);
        if (!aff.isEmpty())
            return aff;
    }
    // Reached with an empty locale or when its language is not installed. It goes by language too,
    // so en_GB serves where en_US is missing.
    return findByLanguage(installed, QStringLiteral("en_US"));
}

QString PersonalWordListPath()
{
    // The generic data location carries no program name, so the program's own folder is part of
    // the file name.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("quillet/personal-words.txt"));
}

// Defined here because the header only declares nuspell::Dictionary, and the unique_ptr needs the
// complete type to delete it.
SpellingDictionary::~SpellingDictionary() = default;

std::unique_ptr<SpellingDictionary> SpellingDictionary::Load(const QString& affPath, const QString& wordListPath,
                                                             QString* error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<SpellingDictionary> loaded(new SpellingDictionary);
    loaded->m_dictionary = std::make_unique<nuspell::Dictionary>();
    // Nuspell reports a damaged or unreadable dictionary by throwing; it stops here.
    try {
        loaded->m_dictionary->load_aff_dic(std::filesystem::path(QFile::encodeName(affPath).toStdString()));
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("The dictionary %1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(affPath), QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    loaded->m_name = QFileInfo(affPath).completeBaseName();
    loaded->m_wordListPath = wordListPath;
    loaded->m_personal = readWordList(wordListPath);
    return loaded;
}

bool SpellingDictionary::IsKnown(const QString& word) const
{
    // The match is exact, case included: a personal "Foo" does not make "foo" known.
    if (m_personal.contains(word))
        return true;
    // Nuspell gets a view into these bytes, so they must live until the call returns.
    const QByteArray utf8 = word.toUtf8();
    return m_dictionary->spell(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QStringList SpellingDictionary::Suggestions(const QString& word) const
{
    std::vector<std::string> found;
    const QByteArray utf8 = word.toUtf8();
    m_dictionary->suggest(std::string_view(utf8.constData(), size_t(utf8.size())), found);
    QStringList out;
    for (const std::string& s : found)
        out << QString::fromStdString(s);
    // Nuspell's order is kept; the dialog offers the first entry.
    return out;
}

bool SpellingDictionary::Add(const QString& word, QString* error)
{
    // Done before any writing, so the word stays accepted when the file cannot be saved.
    m_personal.insert(word);
    // Another window of the program may have added words since this list was read.
    QSet<QString> kept = readWordList(m_wordListPath);
    // If the file has gained "alpha" meanwhile and "beta" is added here, both are written.
    kept.insert(word);
    QStringList words(kept.cbegin(), kept.cend());
    // A set has no order of its own; sorted, the same words give the same file.
    std::sort(words.begin(), words.end());
    QByteArray bytes;
    for (const QString& w : words)
        bytes += w.toUtf8() + '\n';
    const QString folder = QFileInfo(m_wordListPath).absolutePath();
    // The folder may not exist before the first word is added; mkpath also succeeds when it is
    // already there.
    if (!QDir().mkpath(folder) || !WriteFileAtomically(m_wordListPath, bytes)) {
        if (error)
            *error =
                QStringLiteral("Your word list %1 could not be written.").arg(QDir::toNativeSeparators(m_wordListPath));
        return false;
    }
    return true;
}

} // namespace quillet
