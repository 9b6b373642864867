#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Glass.h"
#include "Shared/Studio/DialTooltip.h"
#include "Shared/Studio/NativeDial.h"
#include "tests/Shared/Studio/DialProbe.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelFixture.h"

namespace tolvi {
namespace {

using namespace vorodudov;
using test::centreOf;
using test::gradientAt;
using test::near;
using test::over;
using test::probe;
using test::withAlpha;

constexpr double pi = std::numbers::pi;
constexpr int kSide = 280;
constexpr double R = kSide / 2.0;

class DialTest : public test::ModelFixture {
public:
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<QWidget> host;
    NativeDial* dial = nullptr;
    std::optional<std::int64_t> preview;

    void SetUp() override {
        ModelFixture::SetUp();
        test::warmUpFonts();
        model = makeModel();
    }
    void TearDown() override {
        host.reset();
        model.reset();
        ModelFixture::TearDown();
    }

    void use(const char* language) { store->setText(AppLanguage::key, language); }

    // What the panel would give the dial: the preview, else the time left.
    std::int64_t shownSeconds() const {
        return preview.value_or(model->session().left(model->now()));
    }

    // The dial at (20, 60) of a host that leaves room for the tooltip above it.
    NativeDial& makeDial(bool dark = false) {
        host = std::make_unique<QWidget>();
        host->setPalette(Appearance::palette(dark));
        host->resize(kSide + 40, kSide + 80);
        dial = new NativeDial(*model,
                              {[this] { return preview; },
                               [this](std::optional<std::int64_t> p) {
                                   preview = p;
                                   dial->setSeconds(shownSeconds());
                               }},
                              host.get());
        dial->setGeometry(20, 60, kSide, kSide);
        // As the panel does: the dial shows the preview, else the time left.
        QObject::connect(model.get(), &TolviModel::sessionChanged, dial,
                         [this] { dial->setSeconds(shownSeconds()); });
        dial->setRest(model->session().phase == FocusPhase::rest);
        dial->setSeconds(shownSeconds());
        host->show();
        return *dial;
    }

    // A session of `seconds` left, not running.
    void setLeft(std::int64_t seconds, FocusPhase phase = FocusPhase::focus) {
        FocusSession s = model->session();
        s.phase = phase;
        s.duration = s.remaining = seconds;
        s.ends.reset();
        model->setSession(s);
        if (dial) {
            dial->setRest(phase == FocusPhase::rest);
            dial->setSeconds(shownSeconds());
        }
    }

    // The running record of this run, with spans of these lengths, oldest first.
    FocusRecord useSpans(const QList<std::pair<QString, double>>& spans) {
        FocusRecord record(model->session().id, clock.now());
        Instant at = clock.now();
        for (const auto& [app, seconds] : spans) {
            record.credit(app, at, at + seconds);
            at = at + seconds;
        }
        model->activityRecorder().setCurrent(record);
        return record;
    }

    // The point at `fraction` of the radius, `degrees` clockwise from 12 o'clock.
    static QPointF around(double fraction, double degrees) {
        const double a = degrees * pi / 180;
        return {R + fraction * R * std::sin(a), R - fraction * R * std::cos(a)};
    }

    QPoint inWindow(QPointF p) const { return dial->mapTo(host.get(), p.toPoint()); }
    void press(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(host->windowHandle(), button, {}, inWindow(p));
    }
    void moveTo(QPointF p) { QTest::mouseMove(host->windowHandle(), inWindow(p)); }
    void release(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(host->windowHandle(), button, {}, inWindow(p));
    }
    // Drags round at 0.8 of the radius from `from` to `to` degrees in steps of 5.
    void sweep(double from, double to) {
        const double step = to > from ? 5 : -5;
        for (double d = from + step; step > 0 ? d <= to : d >= to; d += step)
            moveTo(around(0.8, d));
    }

    QImage grabDial(const QString& shot) {
        const QColor background = dial->palette().color(QPalette::Window);
        const QImage image = test::grab(*dial, background);
        test::saveShot(image, shot);
        return image;
    }
    // Regular glass tinted with the phase's light colour, as the disc lies on the background.
    QColor disc(bool dark, bool rest = false) const {
        const QColor background = Appearance::palette(dark).color(QPalette::Window);
        const QColor glass = over(
            withAlpha(Qt::white, Glass::fillOpacity(dark, Glass::Interaction::none)), background);
        return over(withAlpha(rest ? DezedEdire::sage() : DezedEdire::sand(), 0.08), glass);
    }
};

// Ends the tooltip's fade at once, so no test waits on the wall clock.
void finishFade(const DialTooltip& tip) {
    if (auto* fade = tip.findChild<QVariantAnimation*>()) fade->setCurrentTime(fade->duration());
}

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// The face's colour at the centre of pixel (x, y) of a focus dial, over `below`.
QColor faceAt(int x, int y, const QColor& below) {
    const QPointF c(R, R);
    const QPointF corner(0.61 * R, 0.61 * R);
    return over(
        gradientAt(c - corner, c + corner,
                   {rgb(0.80, 0.58, 0.45, 0.78), rgb(0.87, 0.70, 0.58, 0.52)}, centreOf(x, y)),
        below);
}

TEST_F(DialTest, ClicksCommitTheValueShownInWholeMinutes) {
    for (const auto& [left, committed] : {std::pair{754, 780}, std::pair{40, 60}}) {
        makeDial();
        setLeft(left);
        QSignalSpy editing(model.get(), &TolviModel::dialEditingChanged);
        press(around(0.5, 30));
        EXPECT_EQ(preview, committed);
        EXPECT_TRUE(model->dialEditing());
        EXPECT_EQ(model->session().remaining, left);  // nothing committed yet
        release(around(0.5, 30));
        EXPECT_EQ(model->session().duration, committed);
        EXPECT_EQ(model->session().remaining, committed);
        EXPECT_EQ(preview, std::nullopt);
        EXPECT_FALSE(model->dialEditing());
        // Once each way per drag.
        EXPECT_EQ(editing.count(), 2);
    }
}

TEST_F(DialTest, DraggingRoundMovesSmoothlyAcrossSixAndTwelve) {
    struct Case {
        const char* name;
        double from, to;
        std::int64_t start, end;
    };
    // 3600 s a turn: 60 s per 6 degrees.
    const Case cases[] = {
        {"clockwise over 6 o'clock", 150, 210, 1800, 2400},
        {"anticlockwise over 6 o'clock", 210, 150, 1800, 1200},
        {"clockwise over 12 o'clock", -30, 30, 600, 1200},
        {"anticlockwise over 12 o'clock", 30, -30, 600, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDial();
        setLeft(c.start);
        press(around(0.8, c.from));
        std::int64_t last = *preview;
        for (double d = c.from; c.to > c.from ? d < c.to : d > c.to;) {
            d += c.to > c.from ? 2 : -2;
            moveTo(around(0.8, d));
            // Whole minutes, never more than one at a time for two degrees.
            ASSERT_TRUE(preview);
            EXPECT_LE(std::abs(*preview - last), 60) << "at " << d << " degrees";
            last = *preview;
        }
        EXPECT_NEAR(double(*preview), double(c.end), 60);
        release(around(0.8, c.to));
        EXPECT_EQ(model->session().duration, last);
    }
}

TEST_F(DialTest, LimitsHoldAndLetGoAtOnce) {
    makeDial();
    setLeft(120);
    press(around(0.8, 0));
    sweep(0, -400);  // more than a turn anticlockwise
    EXPECT_EQ(preview, 60);
    moveTo(around(0.8, -400 + 6));  // six degrees back: one minute up at once
    EXPECT_EQ(preview, 120);
    release(around(0.8, -394));
    EXPECT_EQ(model->session().duration, 120);

    setLeft(7000);
    press(around(0.8, 0));
    sweep(0, 400);  // on the two-hour scale a turn is 7200 s
    EXPECT_EQ(preview, 7200);
    moveTo(around(0.8, 400 - 3));  // 60 s back
    EXPECT_EQ(preview, 7140);
    release(around(0.8, 397));
    EXPECT_EQ(model->session().duration, 7140);
}

TEST_F(DialTest, CancelledDragsCommitNothing) {
    struct Case {
        const char* name;
        std::function<void(DialTest&)> cancel;
    };
    const Case cases[] = {
        {"Escape", [](DialTest& t) { QTest::keyClick(t.host.get(), Qt::Key_Escape); }},
        {"hidden", [](DialTest& t) { t.dial->hide(); }},
        {"window deactivated",
         [](DialTest& t) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(t.host.get(), &deactivate);
         }},
        {"release lost elsewhere",
         [](DialTest& t) {
             // A move with no button held: the release went to someone else.
             QMouseEvent move(QEvent::MouseMove, around(0.8, 60),
                              t.dial->mapToGlobal(around(0.8, 60)), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(t.dial, &move);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDial();
        setLeft(1500);
        QSignalSpy editing(model.get(), &TolviModel::dialEditingChanged);
        press(around(0.8, 0));
        moveTo(around(0.8, 40));
        ASSERT_EQ(preview, 1500 + 6 * 60 + 60);  // 40 degrees: 400 s, snapped
        c.cancel(*this);
        EXPECT_EQ(preview, std::nullopt);
        EXPECT_FALSE(model->dialEditing());
        EXPECT_FALSE(dial->dragging());
        // Final: later moves and the release do nothing.
        moveTo(around(0.8, 90));
        release(around(0.8, 90));
        EXPECT_EQ(preview, std::nullopt);
        EXPECT_FALSE(model->dialEditing());
        EXPECT_EQ(model->session().duration, 1500);
        EXPECT_EQ(editing.count(), 2);
    }
}

TEST_F(DialTest, OnlyALeftPressInsideTheCircleStartsADrag) {
    makeDial();
    setLeft(1500);
    press(around(0.5, 90), Qt::RightButton);
    EXPECT_EQ(preview, std::nullopt);
    release(around(0.5, 90), Qt::RightButton);
    press(QPointF(3, 3));  // the frame's corner, outside the circle
    EXPECT_EQ(preview, std::nullopt);
    EXPECT_FALSE(model->dialEditing());
    release(QPointF(3, 3));
    EXPECT_EQ(model->session().duration, 1500);
}

TEST_F(DialTest, TheClockHoldsWhileDragging) {
    makeDial();
    model->adjustTime(120);
    model->start();
    press(around(0.8, 0));
    moveTo(around(0.8, 30));
    clock.advance(300);  // past the end
    model->tick();
    EXPECT_EQ(model->session().phase, FocusPhase::focus);
    EXPECT_TRUE(model->session().running());
    release(around(0.8, 30));
    // The new length counts from the release.
    EXPECT_EQ(model->session().duration, 420);
    EXPECT_EQ(model->session().ends, clock.now() + 420.0);
    model->tick();
    EXPECT_EQ(model->session().phase, FocusPhase::focus);
}

TEST_F(DialTest, UsedTimeFollowsTheModel) {
    makeDial();
    setLeft(3000);
    EXPECT_FALSE(dial->used());
    useSpans({{"Editor", 420}, {"Browser", 240}});  // 11 minutes used, 50 left
    EXPECT_TRUE(dial->used());
    EXPECT_EQ(dial->face().scale, 7200);
    EXPECT_EQ(dial->face().arcs.size(), 2);
    EXPECT_EQ(dial->scaleLabel(), "2 hr");
    model->setLanguage(AppLanguage::ko);
    EXPECT_EQ(dial->scaleLabel(), QString::fromUtf8("2시간"));

    model->setRecordingEnabled(false);
    EXPECT_FALSE(dial->used());
    EXPECT_EQ(dial->face().scale, 3600);
    EXPECT_EQ(dial->scaleLabel(), "");
}

TEST_F(DialTest, RepaintsOnlyWhenWhatItShowsChanges) {
    makeDial();
    setLeft(1500);
    model->start();
    clock.advance(1.5);
    model->tick();  // the first time credited
    dial->setSeconds(shownSeconds());
    ASSERT_TRUE(dial->used());
    const int before = dial->repaintRequests();
    // A clock step inside the same second, the same record again, the records told again.
    clock.advance(0.2);
    model->tick();
    dial->setSeconds(shownSeconds());
    model->activityRecorder().setCurrent(model->activityRecorder().current());
    emit model->recordsChanged();
    EXPECT_EQ(dial->repaintRequests(), before);
    // The next second moves the face and the newest arc.
    clock.advance(1);
    model->tick();
    dial->setSeconds(shownSeconds());
    EXPECT_GT(dial->repaintRequests(), before);
}

TEST_F(DialTest, AccessibleAsOneAdjustableDial) {
    makeDial();
    setLeft(754);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dial);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Dial);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->text(QAccessible::Name), "Timer Dial");
    EXPECT_EQ(a->text(QAccessible::Value), "12 minutes");
    use("ko");
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8("타이머 다이얼"));
    EXPECT_EQ(a->text(QAccessible::Value), QString::fromUtf8("12분"));

    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::increaseAction(),
                                                   QAccessibleActionInterface::decreaseAction()}));
    // From the time left at a fresh reading of the clock, not the last step.
    model->adjustTime(1500);
    model->start();
    clock.advance(10.5);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(model->session().duration, 1490 + 300);
    clock.advance(20);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(model->session().duration, 1770 - 300);
    actions->doAction(QAccessibleActionInterface::pressAction());  // not offered: nothing
    EXPECT_EQ(model->session().duration, 1470);
}

// The drawing, probed where the drawing table puts each layer.
TEST_F(DialTest, PixelsOfTheFaceTicksHandAndCap) {
    for (const bool dark : {false, true}) {
        for (const char* language : {"en", "ko"}) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + language);
            use(language);
            makeDial(dark);
            setLeft(1800);  // half a turn: the face runs from 12 to 6 o'clock
            const QImage image =
                grabDial(QString("dial-half-%1-%2").arg(dark ? "dark" : "light", language));
            const QColor below = disc(dark);

            // Inside the sweep (3 o'clock) the face; beyond it (9 o'clock) the empty disc.
            EXPECT_TRUE(near(probe(image, 182, 140), faceAt(182, 140, below)));
            EXPECT_TRUE(near(probe(image, 98, 140), below));
            // A long tick at 3 o'clock: 0.94R inwards by 0.135R, 0.018R wide, opaque.
            EXPECT_TRUE(near(probe(image, 260, 139), rgb(0.55, 0.58, 0.56), 3));
            // The cap at the centre.
            const QPointF c(R, R), cap(0.102 * R, 0.102 * R);
            EXPECT_TRUE(
                near(probe(image, 140, 140),
                     gradientAt(c - cap, c + cap, {rgb(0.996, 1.0, 0.988), rgb(0.95, 0.96, 0.925)},
                                centreOf(140, 140)),
                     3));
            // The hand points at 6 o'clock; near its tip its gradient is almost at its end.
            const QPointF tip(R, R + 0.84 * R);
            EXPECT_TRUE(near(probe(image, 140, 250),
                             gradientAt(c, tip, {rgb(0.62, 0.38, 0.26), rgb(0.74, 0.50, 0.36)},
                                        centreOf(140, 250)),
                             4));
            // No hand where it does not point.
            EXPECT_TRUE(
                near(probe(image, 140, 40), Appearance::palette(dark).color(QPalette::Window)));
        }
    }
}

TEST_F(DialTest, EmptyAndFullFaces) {
    makeDial();
    setLeft(0);
    QImage image = grabDial("dial-empty");
    const QColor below = disc(false);
    for (const double degrees : {45.0, 135.0, 225.0, 315.0}) {
        const QPointF p = around(0.3, degrees);
        EXPECT_TRUE(near(probe(image, int(p.x()), int(p.y())), below)) << degrees;
    }
    // The hand at 12 o'clock.
    const QPointF c(R, R), tip(R, R - 0.84 * R);
    EXPECT_TRUE(near(
        probe(image, 140, 35),
        gradientAt(c, tip, {rgb(0.62, 0.38, 0.26), rgb(0.74, 0.50, 0.36)}, centreOf(140, 35)), 4));

    // Time left beyond the turn: a full face and no room for used time.
    setLeft(7200);
    useSpans({{"Editor", 600}});
    EXPECT_TRUE(dial->face().arcs.isEmpty());
    image = grabDial("dial-full");
    for (const double degrees : {45.0, 135.0, 225.0, 315.0}) {
        for (const double fraction : {0.3, 0.53}) {
            const QPoint p = around(fraction, degrees).toPoint();
            EXPECT_TRUE(near(probe(image, p.x(), p.y()), faceAt(p.x(), p.y(), below)))
                << degrees << " " << fraction;
        }
    }
}

TEST_F(DialTest, BandsHoverAndTheTooltip) {
    for (const bool dark : {false, true}) {
        for (const char* language : {"en", "ko"}) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + language);
            use(language);
            makeDial(dark);
            setLeft(1800);
            // Oldest first; laid newest first after the face: Browser 180–210 degrees,
            // unobserved time 210–240, Editor 240–300.
            const FocusRecord record =
                useSpans({{"Editor", 600}, {ActivityName::unobserved, 300}, {"Browser", 300}});
            const AppPalette palette(QList<FocusRecord>{record});
            const QColor below = disc(dark);
            const QColor editor = palette["Editor"], browser = palette["Browser"];
            const QColor gray = AppPalette::unobserved();

            QImage image =
                grabDial(QString("dial-arcs-%1-%2").arg(dark ? "dark" : "light", language));
            // Bands at 0.52R, lines at 0.59R.
            EXPECT_TRUE(near(probe(image, 67, 140), over(withAlpha(editor, 0.32), below)));
            EXPECT_TRUE(near(probe(image, 57, 140),
                             over(withAlpha(editor, 0.95), over(withAlpha(editor, 0.32), below))));
            QPoint p = around(0.52, 195).toPoint();
            EXPECT_TRUE(near(probe(image, p.x(), p.y()), over(withAlpha(browser, 0.32), below)));
            p = around(0.52, 225).toPoint();
            EXPECT_TRUE(near(probe(image, p.x(), p.y()), over(withAlpha(gray, 0.12), below)));
            p = around(0.59, 225).toPoint();
            EXPECT_TRUE(near(probe(image, p.x(), p.y()),
                             over(withAlpha(gray, 0.35), over(withAlpha(gray, 0.12), below))));

            // Pointing at Editor's band brightens it and names it above the pointer.
            const QPointF pointer = around(0.52, 270);
            moveTo(pointer);
            ASSERT_TRUE(dial->hoveredArc());
            EXPECT_EQ(dial->hoveredArc()->index, 0);
            image = grabDial(QString("dial-hover-%1-%2").arg(dark ? "dark" : "light", language));
            EXPECT_TRUE(near(probe(image, 67, 140), over(withAlpha(editor, 0.55), below)));
            const DialTooltip* tip = dial->tooltip();
            ASSERT_TRUE(tip);
            EXPECT_TRUE(tip->presented());
            EXPECT_EQ(tip->nameText(), "Editor");
            EXPECT_EQ(tip->durationText(), spokenDuration(600, false));
            const QPoint at = inWindow(pointer);
            EXPECT_NEAR(tip->geometry().center().x(), at.x(), 1);
            EXPECT_EQ(tip->geometry().bottom() + 1, at.y() - DialTooltip::kAbovePointer);
            EXPECT_EQ(tip->size(), tip->sizeHint());  // never cut
            finishFade(*tip);
            EXPECT_EQ(tip->opacity(), 1.0);
            const QImage withTip = test::grab(*host, host->palette().color(QPalette::Window));
            test::saveShot(withTip,
                           QString("dial-tooltip-%1-%2").arg(dark ? "dark" : "light", language));

            // Unobserved time is never highlighted, and says what it is.
            moveTo(around(0.52, 225));
            ASSERT_TRUE(dial->hoveredArc());
            EXPECT_EQ(dial->hoveredArc()->index, 1);
            image = grabDial(
                QString("dial-hover-unobserved-%1-%2").arg(dark ? "dark" : "light", language));
            p = around(0.52, 225).toPoint();
            EXPECT_TRUE(near(probe(image, p.x(), p.y()), over(withAlpha(gray, 0.12), below)));
            EXPECT_EQ(tip->app(), ActivityName::unobserved);
            EXPECT_EQ(tip->nameText(), ActivityName::display(ActivityName::unobserved));
            EXPECT_EQ(tip->nameText(),
                      QString::fromUtf8(std::string(language) == "ko" ? "관찰되지 않은 시간"
                                                                      : "Unobserved time"));
            finishFade(*tip);
            test::saveShot(
                test::grab(*host, host->palette().color(QPalette::Window)),
                QString("dial-tooltip-unobserved-%1-%2").arg(dark ? "dark" : "light", language));

            // No tooltip while dragging, nor off the band.
            press(around(0.52, 225));
            EXPECT_FALSE(tip->presented());
            QTest::keyClick(host.get(), Qt::Key_Escape);
            moveTo(around(0.3, 225));
            EXPECT_FALSE(tip->presented());
            release(around(0.3, 225));
        }
    }
}

TEST_F(DialTest, TheTwoHourScaleIsLabelled) {
    for (const char* language : {"en", "ko"}) {
        use(language);
        makeDial();
        const QColor below = disc(false);
        // Pixels around (c.x, c.y + 0.3R) that are not the plain disc.
        const auto inked = [&](const QImage& image) {
            int n = 0;
            for (int y = 182 - 6; y <= 182 + 6; ++y)
                for (int x = 140 - 14; x <= 140 + 14; ++x)
                    if (!near(probe(image, x, y), below, 40)) ++n;
            return n;
        };
        // 25 minutes on the hour and 50 on two hours both sweep 150 degrees.
        setLeft(1500);
        EXPECT_EQ(inked(grabDial(QString("dial-one-hour-%1").arg(language))), 0);
        setLeft(3000);
        useSpans({{"Editor", 420}, {"Browser", 240}});
        ASSERT_EQ(dial->face().scale, 7200);
        EXPECT_GT(inked(grabDial(QString("dial-two-hours-%1").arg(language))), 10);
    }
}

}  // namespace
}  // namespace tolvi
