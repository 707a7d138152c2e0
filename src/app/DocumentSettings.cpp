#include "app/DocumentSettings.h"

#include "app/Quillet.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/ProfileFile.h"
#include "platform/Windows1252.h"
#include "textbox/TextBox.h"
#include "ui/ComboClick.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>

namespace quillet {

namespace {
const QString kFontKey = QStringLiteral("Font");
const QString kFontSizeKey = QStringLiteral("FontSize");
constexpr int kValueBuffer = 64;
const QString kSettingsError =
    QStringLiteral("The font and size of this document could not be stored in QUILLET.INI. They will not come back "
                   "when the document is opened again.");
// A path whose name has bytes that are not UTF-8 is filed under those bytes read as
// Windows-1252, as the settings file reads such a line: valid text, one for each name.
QString SectionName(const QString& path)
{
    const QString shown = ShownFileName(path);
    return shown == path ? path : DecodeWindows1252(EncodeFileName(path));
}

} // namespace

void WriteDocumentSettings(Quillet& window, const QString& path)
{
    ProfileFile settings(ProfileFile::DefaultPath());
    const QString section = SectionName(path);
    const bool font = settings.WriteString(section, kFontKey, window.Text1->FontName());
    const bool size =
        settings.WriteString(section, kFontSizeKey, FontSizeText(window.Text1->FontSize(), QLocale::system()));
    // Said once, not at every save: the document itself was saved, only its look will not
    // come back.
    if (font && size) {
        window.SettingsFailureShown = false;
    } else if (!window.SettingsFailureShown) {
        window.SettingsFailureShown = true;
        MsgBox(kSettingsError, 48, kAppTitle);
    }
}

QString FontSizeText(qreal points, QLocale locale)
{
    // Sizes are single-precision in the text box: the shortest decimal that reads back as the
    // same single-precision number ("10.1", not the digits of 10.1f widened to double).
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const float size = float(points);
    QString text;
    for (int decimals = 0; decimals <= 9; ++decimals) {
        text = locale.toString(double(size), 'f', decimals);
        bool ok = false;
        if (float(locale.toDouble(text, &ok)) == size && ok)
            break;
    }
    return text;
}

bool ReadDocumentSettings(Quillet& window, const QString& path)
{
    const ProfileFile settings(ProfileFile::DefaultPath());
    const QString font =
        settings.GetString(SectionName(path), kFontKey, QStringLiteral("Times New Roman"), kValueBuffer);
    window.Text1->SetFontName(font);
    window.Label6->setText(font);

    const QString sizeText = settings.GetString(SectionName(path), kFontSizeKey, QStringLiteral("12"), kValueBuffer);
    bool ok = false;
    const double size = QLocale::system().toDouble(sizeText.trimmed(), &ok);
    if (!ok || !window.Text1->SetFontSize(size))
        return false;
    SetComboText(window.Combo1, sizeText);
    for (QAction* item : window.SizeMenuItems())
        item->setChecked(false);
    window.mnuFontsSizeToolbar->setChecked(true);
    return true;
}

} // namespace quillet
