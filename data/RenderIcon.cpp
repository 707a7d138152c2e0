// Renders the program's icon, as the program itself draws it, into the files a desktop
// looks up: hicolor PNGs of every usual size and one scalable SVG.
//   quillet_render_icon OUTPUT_DIR
// writes OUTPUT_DIR/hicolor/<n>x<n>/apps/quillet.png and OUTPUT_DIR/hicolor/scalable/apps/quillet.svg.
#include "ui/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool renderPng(const QString& dir, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        quillet::DrawProgramIcon(p, QRectF(0, 0, size, size));
    }
    const QString folder = dir + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
    return QDir().mkpath(folder) && image.save(folder + QStringLiteral("/quillet.png"), "PNG");
}

bool renderSvg(const QString& dir)
{
    const QString folder = dir + QStringLiteral("/hicolor/scalable/apps");
    if (!QDir().mkpath(folder))
        return false;
    constexpr int size = 256;
    QSvgGenerator svg;
    svg.setFileName(folder + QStringLiteral("/quillet.svg"));
    svg.setSize(QSize(size, size));
    svg.setViewBox(QRect(0, 0, size, size));
    svg.setTitle(QStringLiteral("Quillet"));
    svg.setDescription(QStringLiteral("A quill pen lying across a sheet of paper"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    quillet::DrawProgramIcon(p, QRectF(0, 0, size, size));
    return p.end();
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs no screen; the offscreen platform lets this run on a build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quillet_render_icon OUTPUT_DIR\n");
        return 2;
    }
    const QString dir = args.at(1);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (!renderPng(dir, size)) {
            std::fprintf(stderr, "quillet_render_icon: cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    if (!renderSvg(dir)) {
        std::fprintf(stderr, "quillet_render_icon: cannot write the SVG icon\n");
        return 1;
    }
    return 0;
}
