#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QHBoxLayout>

#include "Shared/History/FlowStrip.h"
#include "Shared/Design/Theme.h"
#include "tests/Shared/History/ViewFixture.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::Instant;

namespace {

const Instant t0(5000);
const QColor blue(59, 125, 221), orange(232, 137, 43);

FlowSegment seg(std::int64_t id, const QString& app, double from, double to) {
    return {id, app, t0 + from, t0 + to};
}

// A strip 200 px wide and 8 high at (10, 6) on a backdrop of the look.
struct StripOnBackdrop {
    StripOnBackdrop(bool dark, QList<FlowSegment> segments, AppPalette palette)
        : backdrop(dark, QSize(220, 20)),
          strip(new FlowStrip(std::move(segments), std::move(palette), 8, &backdrop)) {
        strip->setGeometry(10, 6, 200, 8);
        backdrop.show();
    }
    QColor at(const QImage& image, int x) const { return image.pixelColor(10 + x, 10); }
    Backdrop backdrop;
    FlowStrip* strip;
};

}  // namespace

class FlowStripView : public ViewTest {};

TEST_F(FlowStripView, PaintsEachApplicationInItsColourOnTheTrack) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        LanguageScope language(look.language);
        const QPalette colors = lookPalette(look.dark);
        const QColor window = colors.color(QPalette::Window);
        const QColor track = blend(window, Theme::primary(colors), 0.06);

        StripOnBackdrop two(look.dark, {seg(0, "A", 0, 90), seg(1, "B", 90, 100)},
                            AppPalette({"A", "B"}));
        const QImage image = two.backdrop.grabImage();
        saveShot(image, "flow-strip-two" + look.suffix());
        EXPECT_TRUE(near(two.at(image, 5), blue));
        EXPECT_TRUE(near(two.at(image, 90), blue));
        EXPECT_TRUE(near(two.at(image, 185), orange));
        EXPECT_TRUE(near(two.at(image, 195), orange));
        // The one-pixel gap between them lies across pixels 179 and 180: each half track.
        EXPECT_FALSE(near(two.at(image, 179), blue, 20));
        EXPECT_FALSE(near(two.at(image, 180), orange, 20));
        // Round ends: the corner pixels show the window.
        EXPECT_TRUE(near(image.pixelColor(10, 6), window, 12));
        EXPECT_TRUE(near(image.pixelColor(209, 13), window, 12));

        // Unobserved time is faded gray; a gap in time shows the track.
        StripOnBackdrop faded(look.dark,
                              {seg(0, ActivityName::unobserved, 0, 50), seg(1, "A", 75, 100)},
                              AppPalette({"A"}));
        const QImage fadedImage = faded.backdrop.grabImage();
        saveShot(fadedImage, "flow-strip-unobserved" + look.suffix());
        EXPECT_TRUE(near(faded.at(fadedImage, 50), blend(track, AppPalette::unobserved(), 0.3)));
        EXPECT_TRUE(near(faded.at(fadedImage, 125), track));
        EXPECT_TRUE(near(faded.at(fadedImage, 175), blue));

        StripOnBackdrop empty(look.dark, {}, AppPalette());
        const QImage emptyImage = empty.backdrop.grabImage();
        saveShot(emptyImage, "flow-strip-empty" + look.suffix());
        for (int x : {10, 100, 190}) EXPECT_TRUE(near(empty.at(emptyImage, x), track));
    }
}

TEST_F(FlowStripView, LaterSegmentsPaintOverEarlierOnes) {
    StripOnBackdrop overlap(false, {seg(0, "A", 0, 100), seg(1, "B", 40, 60), seg(2, "C", 90, 100)},
                            AppPalette({"A", "B", "C"}));
    const QImage image = overlap.backdrop.grabImage();
    saveShot(image, "flow-strip-overlap");
    EXPECT_TRUE(near(overlap.at(image, 20), blue));
    EXPECT_TRUE(near(overlap.at(image, 100), orange));
    EXPECT_TRUE(near(overlap.at(image, 150), blue));
    EXPECT_TRUE(near(overlap.at(image, 190), QColor(61, 170, 92)));  // green
}

TEST_F(FlowStripView, IsOneAccessibleElementWithItsTimesAsValue) {
    const QList<FlowSegment> segments = {seg(0, "Editor", 0, 300), seg(1, "Mail", 300, 330)};
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        FlowStrip strip(segments, AppPalette(), 10);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&strip);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->childCount(), 0);
        const bool en = QLatin1String(language) == QLatin1String("en");
        EXPECT_EQ(element->text(QAccessible::Name),
                  en ? QStringLiteral("Activity Flow") : QString::fromUtf8("활동 흐름"));
        const QString spoken = en ? QStringLiteral("Editor 5 min, Mail 30 sec")
                                  : QString::fromUtf8("Editor 5분, Mail 30초");
        EXPECT_EQ(element->text(QAccessible::Value), spoken);
        EXPECT_EQ(element->text(QAccessible::Description), spoken);

        strip.setAccessibleName(QStringLiteral("Today's Time by App"));
        EXPECT_EQ(element->text(QAccessible::Name), "Today's Time by App");
    }
    FlowStrip strip({}, AppPalette(), 6);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&strip)->text(QAccessible::Value), "");
    EXPECT_EQ(strip.height(), 6);
}

TEST_F(FlowStripView, OutsideTimesAndNamesDrawWithoutTrouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const QString longName(10000, QChar(u'W'));
    const QList<FlowSegment> segments = {
        seg(0, longName, 1e300, 0),
        seg(1, "", 0, 0),
        seg(2, "a\nb/..", -1e300, 1e300),
        seg(3, QString::fromUtf8("مرحبا"), 0, inf),
        seg(4, QString::fromUtf8("👩‍💻 Dev"), 5, 4),
    };
    StripOnBackdrop strip(false, segments, AppPalette(QStringList{longName}));
    saveShot(strip.backdrop.grabImage(), "flow-strip-outside");
    EXPECT_FALSE(FlowStrip::spoken(segments).isEmpty());
}
