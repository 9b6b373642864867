// Draws the brand's pictures from the mark's geometry and writes them into the
// source tree: the compiled-in pictures under Brand/pictures/ and the
// application icon under assets/icons/. Run after changing the mark:
//   cmake --build build/test --target tolvi_brand_art
//   build/test/Brand/tolvi_brand_art .
// The brand tests check that the committed pictures still match the code.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "Brand/MarkPictures.h"

using namespace tolvi;

namespace {

bool save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source tree>\n", argv[0]);
        return 2;
    }
    const QDir tree(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    ok &= save(MarkPictures::restingMark(0.5), tree.filePath("Brand/pictures/RudavUzid.png"));
    const MarkBeat::Pose rest = MarkBeat::pose(0);
    ok &= save(MarkPictures::menuBar(rest, MarkPictures::kMenuBarSize, 1),
               tree.filePath("Brand/pictures/MenuBarIcon.png"));
    ok &= save(MarkPictures::menuBar(rest, MarkPictures::kMenuBarSize, 2),
               tree.filePath("Brand/pictures/MenuBarIcon@2x.png"));
    for (const int size : MarkPictures::kIconSizes) {
        ok &= save(
            MarkPictures::appIcon(size),
            tree.filePath(
                QStringLiteral("assets/icons/hicolor/%1x%1/apps/app.tolvi.Tolvi.png").arg(size)));
    }
    const QString svgPath = tree.filePath("assets/icons/hicolor/scalable/apps/app.tolvi.Tolvi.svg");
    QDir().mkpath(QFileInfo(svgPath).absolutePath());
    QFile svg(svgPath);
    ok &= svg.open(QIODevice::WriteOnly) && svg.write(MarkPictures::appIconSvg()) > 0;
    return ok ? 0 : 1;
}
