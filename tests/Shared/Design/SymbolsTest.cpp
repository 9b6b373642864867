#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include "Shared/Design/Symbols.h"
#include "tests/support/FontWarmUp.h"

namespace tolvi {
namespace {

// Every name the views use.
const QStringList kNames = {"arrow.clockwise",
                            "arrow.counterclockwise",
                            "arrow.up.right",
                            "backward.fill",
                            "checkmark",
                            "checkmark.circle",
                            "checkmark.circle.fill",
                            "chevron.right",
                            "circle.fill",
                            "clock.arrow.circlepath",
                            "cloud.rain",
                            "cup.and.saucer",
                            "drop",
                            "ellipsis.circle",
                            "exclamationmark.circle.fill",
                            "flame",
                            "forward.fill",
                            "gearshape",
                            "globe.americas",
                            "globe.asia.australia",
                            "globe.europe.africa",
                            "list.bullet",
                            "lock",
                            "minus",
                            "moon.zzz",
                            "music.note",
                            "pause.circle",
                            "pause.fill",
                            "pianokeys",
                            "pip.enter",
                            "pip.exit",
                            "play.fill",
                            "plus",
                            "power",
                            "rectangle.dashed.badge.record",
                            "repeat.1",
                            "shuffle",
                            "speaker.fill",
                            "speaker.slash",
                            "speaker.slash.fill",
                            "speaker.wave.2",
                            "speaker.wave.2.fill",
                            "speaker.wave.3.fill",
                            "trash",
                            "water.waves",
                            "waveform",
                            "xmark"};

struct Ink {
    int pixels = 0;     // pixels with any ink
    int offColour = 0;  // inked pixels whose colour is not the tint
    QRect bounds;
};

Ink inkOf(const QPixmap& picture, const QColor& tint) {
    Ink ink;
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            ++ink.pixels;
            ink.bounds |= QRect(x, y, 1, 1);
            // Faint edge pixels lose precision when unpremultiplied.
            if (qAlpha(p) >= 64 &&
                (qAbs(qRed(p) - tint.red()) > 6 || qAbs(qGreen(p) - tint.green()) > 6 ||
                 qAbs(qBlue(p) - tint.blue()) > 6))
                ++ink.offColour;
        }
    }
    return ink;
}

QList<QtMsgType>* capturedTypes = nullptr;
QStringList* capturedTexts = nullptr;
void capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
    capturedTypes->append(type);
    capturedTexts->append(text);
}

TEST(Symbols, EveryNameHasInkInItsTintInsideItsSquare) {
    const QColor tint(172, 112, 80);
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbols::exists(name));
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap picture = Symbols::pixmap(name, 16, tint, ratio);
            EXPECT_EQ(picture.size(), QSize(16, 16) * ratio);
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            const Ink ink = inkOf(picture, tint);
            // A legible drawing fills most of its square one way at least
            // and covers a fair share of it.
            EXPECT_GT(ink.pixels, 16 * 16 * ratio * ratio / 12);
            EXPECT_EQ(ink.offColour, 0);
            EXPECT_GE(std::max(ink.bounds.width(), ink.bounds.height()), 9 * ratio);
        }
    }
}

TEST(Symbols, CutOutsStayClearAndLinesCrossWithAGap) {
    // A check cut out of a filled disc: the disc's middle is clear where the
    // check runs, ink around it.
    const QImage check = Symbols::pixmap("checkmark.circle.fill", 48, Qt::black).toImage();
    EXPECT_EQ(qAlpha(check.pixel(8, 24)), 255);  // disc body left of the check
    EXPECT_LT(qAlpha(check.pixel(21, 30)), 40);  // on the check's stroke
    const QImage slash = Symbols::pixmap("speaker.slash", 48, Qt::black).toImage();
    EXPECT_GT(qAlpha(slash.pixel(24, 24)), 200);  // the slash itself
    EXPECT_EQ(qAlpha(Symbols::pixmap("xmark", 48, Qt::transparent).toImage().pixel(24, 24)), 0);
}

TEST(Symbols, SameRequestGivesTheCachedPicture) {
    const QPixmap a = Symbols::pixmap("gearshape", 20, Qt::red, 1.5);
    const QPixmap b = Symbols::pixmap("gearshape", 20, Qt::red, 1.5);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.size(), QSize(30, 30));
    EXPECT_NE(Symbols::pixmap("gearshape", 20, Qt::blue, 1.5).cacheKey(), a.cacheKey());
}

TEST(Symbols, UnknownNameIsBlankWithOneWarning) {
    QList<QtMsgType> types;
    QStringList texts;
    capturedTypes = &types;
    capturedTexts = &texts;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QPixmap first = Symbols::pixmap("no.such.symbol", 16, Qt::black);
    const QPixmap again = Symbols::pixmap("no.such.symbol", 24, Qt::white, 2);
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        Symbols::paint(painter, QRectF(0, 0, 32, 32), "no.such.symbol", Qt::black);
        Symbols::paint(painter, QRectF(0, 0, 32, 32), "../gearshape", Qt::black);
    }
    qInstallMessageHandler(previous);

    EXPECT_FALSE(Symbols::exists("no.such.symbol"));
    EXPECT_FALSE(Symbols::exists(""));
    EXPECT_EQ(first.size(), QSize(16, 16));
    EXPECT_EQ(inkOf(first, Qt::black).pixels, 0);
    EXPECT_EQ(inkOf(again, Qt::white).pixels, 0);
    EXPECT_EQ(canvas, [] {
        QImage clear(32, 32, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }());
    ASSERT_EQ(types.size(), 2) << texts.join('\n').toStdString();
    EXPECT_EQ(types[0], QtWarningMsg);
    EXPECT_TRUE(texts[0].contains("no.such.symbol"));
    EXPECT_TRUE(texts[1].contains("../gearshape"));
}

TEST(Symbols, PaintCentresTheSymbolInTheShorterSide) {
    QImage canvas(60, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        Symbols::paint(painter, QRectF(0, 0, 60, 20), "circle.fill", Qt::black);
    }
    // The disc (10 of 12 units in radius) in a 20 px square in the middle
    // of a 60 × 20 box: x 21.7 to 38.3.
    EXPECT_EQ(qAlpha(canvas.pixel(30, 10)), 255);
    EXPECT_EQ(qAlpha(canvas.pixel(20, 10)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(39, 10)), 0);
    EXPECT_GT(qAlpha(canvas.pixel(23, 10)), 200);
    EXPECT_GT(qAlpha(canvas.pixel(36, 10)), 200);
}

// A sheet of every symbol at 10, 16 and 32 px, with the 16 px one enlarged
// four times pixel for pixel, light and dark, to look at.
TEST(Symbols, ContactSheet) {
    test::warmUpFonts();
    const int columns = 6;
    const int cellWidth = 170;
    const int cellHeight = 84;
    const int rows = (kNames.size() + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight * 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    const struct {
        QColor background, ink;
    } schemes[] = {{QColor(250, 250, 250), QColor(30, 30, 30)},
                   {QColor(40, 40, 42), QColor(235, 235, 235)}};
    QFont font;
    font.setPixelSize(10);
    painter.setFont(font);
    for (int s = 0; s < 2; ++s) {
        const int top = s * rows * cellHeight;
        painter.fillRect(0, top, sheet.width(), rows * cellHeight, schemes[s].background);
        for (int i = 0; i < kNames.size(); ++i) {
            const int x = (i % columns) * cellWidth;
            const int y = top + (i / columns) * cellHeight;
            Symbols::paint(painter, QRectF(x + 4, y + 14, 10, 10), kNames[i], schemes[s].ink);
            Symbols::paint(painter, QRectF(x + 20, y + 11, 16, 16), kNames[i], schemes[s].ink);
            Symbols::paint(painter, QRectF(x + 42, y + 3, 32, 32), kNames[i], schemes[s].ink);
            QImage enlarged(16, 16, QImage::Format_ARGB32_Premultiplied);
            enlarged.fill(schemes[s].background);
            QPainter small(&enlarged);
            Symbols::paint(small, QRectF(0, 0, 16, 16), kNames[i], schemes[s].ink);
            small.end();
            painter.drawImage(QRect(x + 82, y + 3, 64, 64), enlarged);
            painter.setPen(schemes[s].ink);
            painter.drawText(QRectF(x + 4, y + 68, cellWidth - 8, 14), Qt::AlignLeft, kNames[i]);
        }
    }
    painter.end();
    QDir().mkpath(TOLVI_BINARY_DIR "/shots");
    EXPECT_TRUE(sheet.save(TOLVI_BINARY_DIR "/shots/symbols.png"));
}

}  // namespace
}  // namespace tolvi
