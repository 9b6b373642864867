#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/SymbolReplace.h"
#include "Shared/Design/Symbols.h"

namespace tolvi {
namespace {

class SymbolReplaceTest : public testing::Test {
protected:
    void SetUp() override { motion(true); }
    void TearDown() override {
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
    }
    static void motion(bool on) {
        qputenv(ReduceMotion::environmentVariable, on ? "0" : "1");
        ReduceMotion::setPortal(nullptr);
    }

    static QImage draw(const SymbolReplace& replace) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        replace.paint(painter, QRectF(9, 9, 22, 22), Qt::black);
        return image;
    }
    static QImage drawAlone(const QString& symbol) {
        SymbolReplace replace;
        replace.setSymbol(symbol);
        return draw(replace);
    }
    // How much is covered: the sum of the alpha channel.
    static double ink(const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
        return sum;
    }
};

TEST_F(SymbolReplaceTest, TheFirstSymbolStandsAndALaterOneShrinksTheOldOutAndGrowsIn) {
    SymbolReplace replace;
    QSignalSpy changed(&replace, &SymbolReplace::changed);
    replace.setSymbol("play.fill");
    EXPECT_EQ(replace.amount(), 1);
    EXPECT_NE(replace.spring()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(changed.size(), 1);
    const QImage play = draw(replace);
    const QImage pause = drawAlone("pause.fill");
    ASSERT_NE(play, pause);

    replace.setSymbol("play.fill");  // the same again: nothing moves
    EXPECT_EQ(replace.spring()->state(), QAbstractAnimation::Stopped);

    replace.setSymbol("pause.fill");
    Spring* spring = replace.spring();
    ASSERT_EQ(spring->state(), QAbstractAnimation::Running);
    EXPECT_EQ(spring->response(), 0.3);
    EXPECT_EQ(spring->damping(), 1.0);
    spring->pause();

    const double playInk = ink(play);
    const double pauseInk = ink(pause);
    spring->setCurrentTime(0);
    EXPECT_EQ(draw(replace), play);
    // Between the ends both are smaller and fainter than either alone.
    int between = 0;
    for (int ms = 10; ms < spring->duration(); ms += 10) {
        spring->setCurrentTime(ms);
        const qreal amount = replace.amount();
        if (amount < 0.2 || amount > 0.8) continue;
        ++between;
        EXPECT_LT(ink(draw(replace)), 0.8 * std::max(playInk, pauseInk)) << amount;
        if (amount > 0.45 && amount < 0.55) {
            EXPECT_LT(ink(draw(replace)), 0.5 * std::min(playInk, pauseInk)) << amount;
        }
    }
    EXPECT_GT(between, 5);
    spring->setCurrentTime(spring->duration());
    EXPECT_EQ(replace.amount(), 1);
    EXPECT_EQ(draw(replace), pause);
}

TEST_F(SymbolReplaceTest, AtOnceWhenAskedOrWithMotionReduced) {
    const QImage play = drawAlone("play.fill");
    const QImage pause = drawAlone("pause.fill");
    const struct {
        const char* what;
        bool motionOn;
        bool animate;
    } cases[] = {
        {"asked for no transition", true, false},
        {"motion reduced", false, true},
        {"motion reduced, no transition either", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        motion(c.motionOn);
        SymbolReplace replace;
        replace.setSymbol("play.fill");
        replace.setSymbol("pause.fill", c.animate);
        EXPECT_EQ(replace.amount(), 1);
        EXPECT_NE(replace.spring()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(draw(replace), pause);
        replace.setSymbol("play.fill", c.animate);
        EXPECT_EQ(draw(replace), play);
    }

    // Motion reduced while a replacement runs: it ends there and then.
    motion(true);
    SymbolReplace replace;
    replace.setSymbol("play.fill");
    replace.setSymbol("pause.fill");
    ASSERT_EQ(replace.spring()->state(), QAbstractAnimation::Running);
    motion(false);
    EXPECT_EQ(replace.amount(), 1);
    EXPECT_EQ(draw(replace), pause);
}

}  // namespace
}  // namespace tolvi
