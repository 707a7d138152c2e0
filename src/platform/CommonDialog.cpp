#include "platform/CommonDialog.h"

#include "platform/FileNames.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>

namespace quillet {

namespace {
// The patterns as Qt matches them: Windows takes "*.*" for every file, Qt only for names
// with a dot, which would hide files without an extension under "All files".
QString qtPatterns(const QString& pattern)
{
    QStringList patterns = pattern.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
    }
    return patterns.join(QLatin1Char(' '));
}

// Qt shows a filter as "description (patterns)" and takes the patterns from the
// parentheses, so a description that already ends in its patterns gets Qt's in their place.
QString qtFilter(const CommonDialog::Pair& pair)
{
    QString description = pair.description;
    const QString suffix = QStringLiteral("(") + pair.pattern + QStringLiteral(")");
    if (description.endsWith(suffix))
        description = description.chopped(suffix.size()).trimmed();
    return description + QStringLiteral(" (") + qtPatterns(pair.pattern) + QStringLiteral(")");
}

std::optional<QString> runQtDialog(const CommonDialog::Request& request)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Replacing an existing file asks nothing: the Save dialog has always worked that way here.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open too hands on any name, also of no file: the program itself says it cannot open it.
    // A name that is not UTF-8, shown with replacement characters, is mapped back by show().
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& pair : request.filters)
        filters << qtFilter(pair);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(request.filterIndex));
    }
    // Patterns match regardless of letter case, as on the file systems these documents come from.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFile::decodeName(EncodeFileName(request.fileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
} // namespace

QList<CommonDialog::Pair> CommonDialog::ParseFilter(const QString& filter)
{
    QList<Pair> pairs;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        pairs.append(Pair{parts[i], parts[i + 1]});
    }
    return pairs;
}

bool CommonDialog::ShowOpen()
{
    return show(false);
}

bool CommonDialog::ShowSave()
{
    return show(true);
}

bool CommonDialog::show(bool save)
{
    Request request;
    request.save = save;
    request.filters = ParseFilter(Filter);
    request.filterIndex =
        request.filters.isEmpty() ? 0 : std::clamp(FilterIndex - 1, 0, int(request.filters.size()) - 1);
    request.fileName = FileName;
    const std::optional<QString> chosen = m_chooser ? m_chooser(request) : runQtDialog(request);
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = RealFileName(*chosen);
    return true;
}

} // namespace quillet
