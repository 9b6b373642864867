#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Studio/DialDrag.h"
#include "Shared/Studio/DialFace.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;
using namespace tolvi;
using DialMath::Arc;

namespace {

constexpr double pi = std::numbers::pi;
const Instant t0(800000000.0);

// A time line of spans of the given lengths, back to back from t0, in "App0", "App1"...
QList<ActivitySpan> spans(std::initializer_list<double> lengths) {
    QList<ActivitySpan> list;
    Instant at = t0;
    int i = 0;
    for (double d : lengths) {
        list.append({QStringLiteral("App%1").arg(i++), at, at + d});
        at = at + d;
    }
    return list;
}

FocusRecord running(const QString& id, std::optional<QList<ActivitySpan>> flow) {
    FocusRecord r(id, t0);
    r.flow = std::move(flow);
    return r;
}

// The point at `fraction` of the radius from the centre of a dial of `side`,
// at dial position `p` seconds of `scale`.
QPointF at(double side, double fraction, double p, double scale) {
    const double a = p / scale * 2 * pi;
    const double r = side / 2;
    return {r + fraction * r * std::sin(a), r - fraction * r * std::cos(a)};
}

class DialRules : public ::testing::Test {
protected:
    void use(const char* code) { tolvi::test::languageStore().setText(AppLanguage::key, code); }
    void SetUp() override { use("en"); }
    void TearDown() override { tolvi::test::languageStore().remove(AppLanguage::key); }
};

}  // namespace

TEST_F(DialRules, UsedTimeOnlyForThisRunningFocusPhase) {
    const auto line = spans({660});  // 11 minutes
    struct Case {
        const char* name;
        bool rest;
        bool recording;
        std::optional<FocusRecord> current;
        bool used;
    };
    const Case cases[] = {
        {"focus, recording, this run", false, true, running("RUN", line), true},
        {"a break", true, true, running("RUN", line), false},
        {"recording off", false, false, running("RUN", line), false},
        {"no running record", false, true, std::nullopt, false},
        {"another run's record", false, true, running("OTHER", line), false},
        {"time line not begun", false, true, running("RUN", std::nullopt), false},
        {"time line empty", false, true, running("RUN", QList<ActivitySpan>{}), false},
    };
    for (const Case& c : cases) {
        const auto* used = DialFace::used(c.rest, c.recording, c.current, "RUN");
        EXPECT_EQ(used != nullptr, c.used) << c.name;
        if (used) {
            EXPECT_EQ(*used, line);
        }
        // Without used time the scale depends on the time left alone.
        const DialFace face = DialFace::of(3000, used);
        EXPECT_EQ(face.scale, c.used ? 7200 : 3600) << c.name;
        EXPECT_EQ(face.arcs.size(), c.used ? 1 : 0) << c.name;
    }
}

TEST_F(DialRules, UsedTimePassingTheHourDoublesTheScaleAndNamesIt) {
    const auto line = spans({420, 240});              // 11 minutes used
    const DialFace face = DialFace::of(3000, &line);  // 50 minutes left
    EXPECT_EQ(face.scale, 7200);
    EXPECT_DOUBLE_EQ(face.sweep, 3000.0 / 7200 * 2 * pi);
    EXPECT_EQ(face.arcs, (QList<Arc>{{1, 3000, 3240}, {0, 3240, 3660}}));
    EXPECT_EQ(DialFace::scaleLabel(face.scale), "2 hr");
    use("ko");
    EXPECT_EQ(DialFace::scaleLabel(face.scale), QString::fromUtf8("2시간"));
    // On the one-hour scale there is no label.
    EXPECT_EQ(DialFace::scaleLabel(DialFace::of(3000, nullptr).scale), "");
}

TEST_F(DialRules, EmptyAndFullFaces) {
    const auto line = spans({600});
    // No time left: no face, the arcs start at 12 o'clock.
    const DialFace empty = DialFace::of(0, &line);
    EXPECT_EQ(empty.sweep, 0);
    EXPECT_EQ(empty.arcs, (QList<Arc>{{0, 0, 600}}));
    EXPECT_DOUBLE_EQ(DialFace::theta(0, 3600), -pi / 2);
    EXPECT_DOUBLE_EQ(DialFace::theta(900, 3600), 0);
    // Time left filling the turn: a full face and no room for arcs.
    const DialFace full = DialFace::of(7200, &line);
    EXPECT_DOUBLE_EQ(full.sweep, 2 * pi);
    EXPECT_TRUE(full.arcs.isEmpty());
}

TEST_F(DialRules, DamagedSpansGiveNoArcAndNoTime) {
    QList<ActivitySpan> line = spans({60, 60, 60, 60});
    line[0].end = Instant(std::numeric_limits<double>::infinity());
    line[1].end = line[1].start - 1e9;  // reversed
    line[2].end = line[2].start;        // zero
    line[3].start = Instant(std::numeric_limits<double>::quiet_NaN());
    QList<ActivitySpan> good = line;
    good.append({"Editor", t0, t0 + 120});
    // 3000 left and 120 used stay on the one-hour scale: neither the
    // endless span nor the reversed one moves it.
    const DialFace face = DialFace::of(3000, &good);
    EXPECT_EQ(face.scale, 3600);
    EXPECT_EQ(face.arcs, (QList<Arc>{{4, 3000, 3120}}));
    EXPECT_TRUE(DialFace::of(1000, &line).arcs.isEmpty());
}

TEST_F(DialRules, HoverFindsTheArcInTheBandOnly) {
    const double side = 200, scale = 3600;
    const auto line = spans({900, 900, 600});
    const DialFace face = DialFace::of(0, &line);
    // Newest first from 12 o'clock: App2 0–600, App1 600–1500, App0 1500–2400.
    ASSERT_EQ(face.arcs, (QList<Arc>{{2, 0, 600}, {1, 600, 1500}, {0, 1500, 2400}}));
    struct Case {
        const char* name;
        std::optional<QPointF> hover;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"no pointer", std::nullopt, std::nullopt},
        // At 3 o'clock (900 s, App1's arc) distances are exact: r is 100.
        {"inner edge", QPointF(100 + 46, 100), 1},
        {"outer edge", QPointF(100 + 61, 100), 1},
        {"just inside the band", QPointF(100 + 45.99, 100), std::nullopt},
        {"just outside the band", QPointF(100 + 61.01, 100), std::nullopt},
        {"centre", QPointF(100, 100), std::nullopt},
        {"12 o'clock starts the newest", QPointF(100, 100 - 50), 2},
        {"inside the oldest", at(side, 0.53, 2000, scale), 0},
        {"past the last arc", at(side, 0.53, 3000, scale), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto arc = DialFace::hoveredArc(face.arcs, c.hover, side, scale);
        EXPECT_EQ(arc ? std::optional<int>(arc->index) : std::nullopt, c.index) << c.name;
    }
    EXPECT_FALSE(DialFace::hoveredArc({}, QPointF(100, 50), side, scale));
}

TEST_F(DialRules, OnAJoinTheNextArcWins) {
    // Two arcs meeting exactly at 3 o'clock (900 s) and at 6 o'clock (1800 s).
    const QList<Arc> arcs{{1, 0, 900}, {0, 900, 1800}, {2, 1800, 2000}};
    EXPECT_EQ(DialFace::hoveredArc(arcs, QPointF(150, 100), 200, 3600)->index, 0);
    EXPECT_EQ(DialFace::hoveredArc(arcs, QPointF(100, 150), 200, 3600)->index, 2);
}

TEST_F(DialRules, AccessibleValueInWholeMinutes) {
    struct Case {
        std::int64_t seconds;
        const char* en;
        const char* ko;
    };
    for (const Case& c : {Case{754, "12 minutes", "12분"}, Case{60, "1 minute", "1분"},
                          Case{59, "0 minutes", "0분"}, Case{7200, "120 minutes", "120분"}}) {
        use("en");
        EXPECT_EQ(DialFace::accessibleValue(c.seconds), c.en);
        use("ko");
        EXPECT_EQ(DialFace::accessibleValue(c.seconds), QString::fromUtf8(c.ko));
    }
}

TEST(DialDragRules, PointerAnglesRunClockwiseFromTwelve) {
    const double side = 200;
    EXPECT_DOUBLE_EQ(DialDrag::angle({100, 20}, side), 0);
    EXPECT_DOUBLE_EQ(DialDrag::angle({180, 100}, side), pi / 2);
    EXPECT_DOUBLE_EQ(DialDrag::angle({20, 100}, side), -pi / 2);
    EXPECT_DOUBLE_EQ(std::abs(DialDrag::angle({100, 180}, side)), pi);
}

TEST(DialDragRules, APressAloneSnapsToWholeMinutes) {
    DialDrag drag;
    EXPECT_EQ(drag.begin(1.0, 754), 780);
    EXPECT_TRUE(drag.active());
    EXPECT_TRUE(drag.end());
    EXPECT_EQ(drag.begin(-2.0, 40), 60);
    EXPECT_EQ(drag.selectedSeconds(), 40);  // the unrounded start stays until moved
}

TEST(DialDragRules, CrossingSixAndTwelveMovesSmoothly) {
    struct Case {
        const char* name;
        double from, to;  // swept in small steps, both ways round
    };
    for (const Case& c : {Case{"6 o'clock", 2.8, 2 * pi - 2.8}, Case{"12 o'clock", -0.3, 0.3}}) {
        DialDrag drag;
        drag.begin(c.from, 1800);
        double previous = drag.selectedSeconds();
        const int steps = 40;
        for (int i = 1; i <= steps; ++i) {
            double a = c.from + (c.to - c.from) * i / steps;
            if (a > pi) a -= 2 * pi;  // the pointer's angle jumps from π to −π
            ASSERT_TRUE(drag.move(a, 3600));
            const double step = drag.selectedSeconds() - previous;
            EXPECT_GT(step, 0) << c.name << " step " << i;
            EXPECT_LT(step, 20) << c.name << " step " << i;
            previous = drag.selectedSeconds();
        }
        // The whole sweep added its angle's share of the hour, no more.
        EXPECT_NEAR(drag.selectedSeconds() - 1800, (c.to - c.from) / (2 * pi) * 3600, 1e-6)
            << c.name;
    }
}

TEST(DialDragRules, LimitsHoldAndLetGoAtOnce) {
    // Turns the pointer by `turn` radians in steps of half a radian; the last angle.
    const auto turn = [](DialDrag& drag, double from, double turn, double scale) {
        double a = from;
        const int steps = int(std::abs(turn) / 0.5);
        for (int i = 0; i < steps; ++i) {
            a += turn > 0 ? 0.5 : -0.5;
            if (a > pi) a -= 2 * pi;
            if (a < -pi) a += 2 * pi;
            drag.move(a, scale);
        }
        return a;
    };
    DialDrag drag;
    drag.begin(0, 120);
    // More than a full turn anticlockwise: stays at one minute.
    double a = turn(drag, 0, -8, 3600);
    EXPECT_EQ(drag.selectedSeconds(), 60);
    // Back by 0.1 rad (57.3 s on the hour) leaves the limit at once.
    EXPECT_EQ(*drag.move(a + 0.1, 3600), 120);

    drag.end();
    drag.begin(0, 7000);
    a = turn(drag, 0, 8, 7200);
    EXPECT_EQ(drag.selectedSeconds(), 7200);
    // 114.6 s back on the two-hour scale: 118:05 snaps to 118:00.
    EXPECT_EQ(*drag.move(a - 0.1, 7200), 7080);
}

TEST(DialDragRules, AnEndedDragTakesNoMoreMoves) {
    DialDrag drag;
    drag.begin(0, 600);
    EXPECT_TRUE(drag.end());
    EXPECT_FALSE(drag.end());  // a second end changes nothing
    EXPECT_FALSE(drag.move(1.0, 3600));
    EXPECT_FALSE(drag.active());
}
