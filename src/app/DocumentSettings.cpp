#include "app/DocumentSettings.h"

#include "app/Quillet.h"
#include "platform/ProfileFile.h"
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
} // namespace

void WriteDocumentSettings(Quillet& window, const QString& path)
{
    ProfileFile settings(ProfileFile::DefaultPath());
    settings.WriteString(path, kFontKey, window.Text1->FontName());
    settings.WriteString(path, kFontSizeKey, FontSizeText(window.Text1->FontSize(), QLocale::system()));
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
    const QString font = settings.GetString(path, kFontKey, QStringLiteral("Times New Roman"), kValueBuffer);
    window.Text1->SetFontName(font);
    window.Label6->setText(font);

    const QString sizeText = settings.GetString(path, kFontSizeKey, QStringLiteral("12"), kValueBuffer);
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
