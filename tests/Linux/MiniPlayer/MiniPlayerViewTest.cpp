#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QSet>
#include <QSignalSpy>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusSession.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Sound/CoverArt.h"
#include "tests/Linux/MiniPlayer/MiniPlayerFixture.h"
#include "tests/Shared/Sound/CoverFixture.h"
#include "tests/support/NotificationSteps.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using namespace vorodudov;
using Layout = MiniPlayer::Layout;

class MiniPlayerViewTest : public test::MiniPlayerFixture {
protected:
    FocusSession storedSession() const {
        return FocusSession::decode(store->data("native.session").value_or(QByteArray())).value();
    }
    QString name(QWidget* w) const {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    }
};

TEST_F(MiniPlayerViewTest, TheCloseDotActsOnlyWhileHoveringAndLeavesTimerAndSoundAlone) {
    open();
    model->start();
    model->playAudio();
    settle();
    ASSERT_TRUE(model->session().running());
    ASSERT_TRUE(model->playing());
    const QPoint dot = child("close")->geometry().center();

    clickAt(dot);
    EXPECT_TRUE(panel->isVisible()) << "a hidden close dot takes no click";

    hover(true);
    // Something the model changed but did not store yet, to see that closing stores it.
    FocusSession s = model->session();
    s.completed = 7;
    model->setSession(s);
    clickAt(dot);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(storedSession().completed, 7);
    EXPECT_TRUE(model->session().running());
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(studioOpened, 0);
}

TEST_F(MiniPlayerViewTest, TheDotTakesPressesOnItsCircleOnly) {
    open();
    hover(true);
    auto* dot = child("close");
    const QPoint corner = dot->geometry().topLeft() + QPoint(1, 1);
    QTest::mouseClick(dot, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(panel->isVisible()) << "the corner of the 22 px frame is not the circle";
    Q_UNUSED(corner);
    QTest::mouseClick(dot, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MiniPlayerViewTest, ADragMovesOnlyAfterTwoPixelsAndEachDragFromItsOwnStart) {
    open();
    QWidget* window = panel->window();
    const QPoint origin = window->pos();
    const QPoint local = child<QWidget>("titles")->geometry().center();
    const QPoint global(1000, 500);

    mouse(QEvent::MouseButtonPress, local, global);
    mouse(QEvent::MouseMove, local + QPoint(1, 0), global + QPoint(1, 0));
    EXPECT_EQ(window->pos(), origin) << "1 px is not a drag yet";
    mouse(QEvent::MouseMove, local + QPoint(1, 1), global + QPoint(1, 1));
    EXPECT_EQ(window->pos(), origin) << "nor is 1.4 px on the diagonal";
    mouse(QEvent::MouseMove, local + QPoint(3, 0), global + QPoint(3, 0));
    EXPECT_EQ(window->pos(), origin + QPoint(3, 0));
    mouse(QEvent::MouseMove, local, global + QPoint(40, -20));
    EXPECT_EQ(window->pos(), origin + QPoint(40, -20));
    // Released outside the window: the start is dropped all the same.
    mouse(QEvent::MouseButtonRelease, QPoint(-50, -50), global + QPoint(900, 900));
    EXPECT_FALSE(panel->dragStart().has_value());

    const QPoint second = window->pos();
    mouse(QEvent::MouseButtonPress, local, QPoint(10, 10));
    mouse(QEvent::MouseMove, local, QPoint(20, 15));
    EXPECT_EQ(window->pos(), second + QPoint(10, 5)) << "measured from the second press";
    mouse(QEvent::MouseButtonRelease, local, QPoint(20, 15));
}

TEST_F(MiniPlayerViewTest, TheGripResizesAtOnceWhileHoveringAndStopsAtTheLimits) {
    open();
    QWidget* window = panel->window();
    const QRect before = window->geometry();
    const QPoint grip = view().gripRect().center();

    // Not hovering: the grip is not there, the press starts a move instead.
    mouse(QEvent::MouseButtonPress, grip, QPoint(500, 500));
    mouse(QEvent::MouseMove, grip, QPoint(501, 500));
    mouse(QEvent::MouseButtonRelease, grip, QPoint(501, 500));
    EXPECT_EQ(window->size(), before.size());

    hover(true);
    QMouseEvent over(QEvent::MouseMove, QPointF(grip), QPointF(500, 500), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &over);
    EXPECT_EQ(view().cursor().shape(), Qt::SizeFDiagCursor);
    mouse(QEvent::MouseButtonPress, grip, QPoint(500, 500));
    mouse(QEvent::MouseMove, grip, QPoint(501, 501));
    EXPECT_EQ(window->size(), before.size() + QSize(1, 1)) << "no distance to travel first";
    mouse(QEvent::MouseMove, grip, QPoint(-500, -500));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(before.topLeft(), QSize(280, 56)));
    EXPECT_EQ(view().layout(), Layout::bar) << "the layout follows at once";
    mouse(QEvent::MouseMove, grip, QPoint(5000, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(before.topLeft(), QSize(420, 480)));
    mouse(QEvent::MouseButtonRelease, grip, QPoint(5000, 5000));
    EXPECT_FALSE(panel->dragStart().has_value());
}

TEST_F(MiniPlayerViewTest, OpenTolviAndChooseASoundLeadToTheStudio) {
    open();
    hover(true);
    FocusSession s = model->session();
    s.completed = 3;
    model->setSession(s);
    clickAt(child("openChrome")->geometry().center());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(studioOpened, 1);
    EXPECT_EQ(storedSession().completed, 3);
    EXPECT_FALSE(model->showLibrary());

    open({300, 200}, QStringLiteral("none"), std::nullopt);
    auto* sound = child<MiniButton>("sound");
    EXPECT_EQ(sound->symbol(), "waveform");
    EXPECT_EQ(name(sound), "Choose a Sound");
    EXPECT_FALSE(child("previous")->isEnabled());
    EXPECT_FALSE(child("next")->isEnabled());
    clickAt(sound->geometry().center());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(studioOpened, 2);
    EXPECT_TRUE(model->showLibrary());
}

TEST_F(MiniPlayerViewTest, OpeningTheStudioWithoutAnActionStillAsksForTheLibrary) {
    open();
    panel->show(nullptr);
    panel->openStudio(true);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(model->showLibrary());
    EXPECT_EQ(studioOpened, 0);
}

// The frame is kept at the end of a drag and on every hide, also when a caller
// hides the window itself.
TEST_F(MiniPlayerViewTest, TheFrameIsStoredAtTheEndOfADragAndOnEveryHide) {
    open();
    const Setting<QByteArray> frame(*store, keys::miniPlayerFrame);
    ASSERT_TRUE(frame.value().isEmpty());
    const QPoint local = child<QWidget>("titles")->geometry().center();
    mouse(QEvent::MouseButtonPress, local, QPoint(100, 100));
    mouse(QEvent::MouseMove, local, QPoint(130, 110));
    EXPECT_TRUE(frame.value().isEmpty()) << "not on every step";
    mouse(QEvent::MouseButtonRelease, local, QPoint(130, 110));
    EXPECT_EQ(MiniPlayerPanel::storedFrame(frame.value()), panel->window()->geometry());

    panel->window()->move(panel->window()->pos() + QPoint(7, 9));
    panel->window()->hide();
    EXPECT_EQ(MiniPlayerPanel::storedFrame(frame.value()), panel->window()->geometry());
}

TEST_F(MiniPlayerViewTest, LayoutsSwitchAtTheirHeightsAndShowTheirOwnPieces) {
    open();
    struct Case {
        int height;
        Layout layout;
        bool transport;  // previous, next, reset
        bool progress;
    } cases[] = {{139, Layout::bar, false, false},
                 {140, Layout::card, true, false},
                 {259, Layout::card, true, false},
                 {260, Layout::cover, true, true},
                 {56, Layout::bar, false, false}};
    for (const Case& c : cases) {
        panel->window()->resize(300, c.height);
        QCoreApplication::processEvents();
        EXPECT_EQ(view().layout(), c.layout) << c.height;
        EXPECT_EQ(child("previous")->isVisible(), c.transport) << c.height;
        EXPECT_EQ(child("reset")->isVisible(), c.transport) << c.height;
        EXPECT_EQ(child<QWidget>("progress")->isVisible(), c.progress) << c.height;
        EXPECT_EQ(child("openBar")->isVisible(), c.layout == Layout::bar) << c.height;
    }
}

TEST_F(MiniPlayerViewTest, TheBarsCloseDotAndGripSlideInAndItsLeadingPaddingNarrows) {
    open({300, 100});
    ASSERT_EQ(view().layout(), Layout::bar);
    const QColor cover = test::FlatArtwork::colorOf("cover-jazz_1");
    // Where the thumbnail starts: its first column is the cover's colour (under
    // the faint edge line), the one before it the darkened backdrop.
    const auto thumbnailLeft = [&] {
        const QImage shot = test::grab(*panel->window(), Qt::magenta);
        for (int x = 0; x < 100; ++x) {
            const QColor seen = test::pixel(shot, x, 50);
            if (std::abs(seen.red() - cover.red()) < 20 &&
                std::abs(seen.green() - cover.green()) < 20 &&
                std::abs(seen.blue() - cover.blue()) < 20)
                return x;
        }
        return -1;
    };
    EXPECT_EQ(thumbnailLeft(), 10);
    EXPECT_LT(child("close")->geometry().right(), 0) << "out of sight to the leading side";

    // Hovering: 6 px of padding, then the close dot's column (22 px) and 10 px.
    hover(true);
    EXPECT_EQ(child("close")->x(), 6);
    EXPECT_EQ(thumbnailLeft(), 6 + 22 + 10);
    test::saveShot(test::grab(*panel->window(), Qt::magenta), "miniplayer-bar-hovering");
    hover(false);
    EXPECT_EQ(thumbnailLeft(), 10);
}

// After a launch nothing restores a running phase's notification but the
// activate step, which showing the mini player runs.
TEST_F(MiniPlayerViewTest, ShowingItSchedulesTheRunningPhasesNotificationAgain) {
    auto service = std::make_shared<test::FakeNotificationService>();
    test::storeRunningFocus(*store, clock.now());
    clock.advance(60);
    model = makeModel([&](TolviModel::Services& s) { s.notifications = service; });
    test::allowNotifications(*service);
    ASSERT_TRUE(model->session().running());
    ASSERT_TRUE(service->added.empty()) << "a launch schedules nothing by itself";

    panel = std::make_unique<MiniPlayerPanel>(*model, *store, artwork.get());
    panel->show({});
    test::allowNotifications(*service);
    ASSERT_EQ(service->added.size(), 1u);
    EXPECT_EQ(service->added.front().end(), *model->session().ends);
    EXPECT_TRUE(model->notificationsAllowed());
}

TEST_F(MiniPlayerViewTest, CoverTransportShowsOnlyWhileHoveringAndTheReadoutAlways) {
    open({300, 340});
    auto* play = child<MiniPressable>("play");
    EXPECT_EQ(play->fade(), 0);
    EXPECT_TRUE(play->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(child<QWidget>("progress")->isVisible());
    clickAt(play->geometry().center());
    EXPECT_FALSE(model->session().running()) << "a hidden play button takes no click";

    hover(true);
    EXPECT_EQ(play->fade(), 1);
    clickAt(play->geometry().center());
    EXPECT_TRUE(model->session().running());
    EXPECT_TRUE(child<QWidget>("progress")->isVisible());
}

TEST_F(MiniPlayerViewTest, ButtonsFollowTheSessionAndTheSound) {
    open({300, 200});
    auto* play = child<MiniPlayButton>("play");
    auto* reset = child("reset");
    EXPECT_EQ(name(play), "Start Focus");
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_TRUE(child("previous")->isEnabled());
    clickAt(play->geometry().center());
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(name(play), "Pause");
    EXPECT_TRUE(play->running());
    EXPECT_TRUE(reset->isEnabled());
    clock.advance(2);
    model->tick();
    clickAt(play->geometry().center());
    EXPECT_EQ(name(play), "Resume");
    EXPECT_TRUE(reset->isEnabled());

    auto* sound = child<MiniButton>("sound");
    EXPECT_EQ(name(sound), "Play Sound");
    clickAt(sound->geometry().center());
    settle();
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(name(sound), "Pause Sound");
    EXPECT_EQ(sound->symbol(), "speaker.wave.2.fill");
    clickAt(child("next")->geometry().center());
    settle();
    EXPECT_EQ(model->currentTrack()->id, "jazz_2");
    clickAt(reset->geometry().center());
    EXPECT_EQ(name(play), "Start Focus");
}

TEST_F(MiniPlayerViewTest, AccessibleNamesProgressValueAndNoGrips) {
    open();
    hover(true);
    FocusSession s = model->session();
    s.duration = 1000;
    s.remaining = 875;
    model->setSession(s);
    const QStringList expected{"Close Mini Player", "Open Tolvi", "Play Sound",
                               "Previous",          "Resume",     "Next",
                               "Reset Timer"};
    QStringList names;
    for (const char* n : {"close", "openChrome", "sound", "previous", "play", "next", "reset"}) {
        names << name(child(n));
    }
    EXPECT_EQ(names, expected);
    QAccessibleInterface* progress =
        QAccessible::queryAccessibleInterface(child<QWidget>("progress"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text(QAccessible::Name), "Progress");
    EXPECT_EQ(progress->text(QAccessible::Value), "13%");
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(name(child<QWidget>("titles")), QString("14:35, Focus \u00B7 Blue Hour"));
    // Every accessible child of the tile is one of the named pieces: the painted
    // grips and the resize grip are not there.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(&view());
    for (int i = 0; i < tile->childCount(); ++i) {
        QAccessibleInterface* c = tile->child(i);
        if (!c->object() || !static_cast<QWidget*>(c->object())->isVisible()) continue;
        EXPECT_FALSE(c->text(QAccessible::Name).isEmpty())
            << c->object()->objectName().toStdString();
    }
}

TEST_F(MiniPlayerViewTest, ALanguageChangeRebuildsTheTileButNotTheTitle) {
    open();
    hover(true);
    // Marked, not compared by address: a new tile may take the old one's memory.
    QPointer<MiniPlayer> before = &view();
    before->setProperty("builtFor", "en");
    const QString title = panel->window()->windowTitle();
    EXPECT_EQ(title, "Mini Player");
    model->setLanguage(AppLanguage::ko);
    QCoreApplication::processEvents();
    EXPECT_TRUE(before.isNull());
    EXPECT_FALSE(view().property("builtFor").isValid());
    EXPECT_FALSE(view().hovering()) << "hover starts over";
    EXPECT_EQ(name(child("close")), QString::fromUtf8("미니 플레이어 닫기"));
    EXPECT_EQ(name(child("openChrome")), QString::fromUtf8("Tolvi 열기"));
    EXPECT_EQ(panel->window()->windowTitle(), title);
}

TEST_F(MiniPlayerViewTest, TheEmptyPlaylistShowsTheDefaultCoverEverywhere) {
    const QColor fallback = test::FlatArtwork::colorOf("cma-93234");
    for (const QSize size : {QSize(300, 100), QSize(300, 200), QSize(300, 340)}) {
        open(size, QStringLiteral("none"), std::nullopt);
        const QImage shot = test::grab(*panel->window(), Qt::magenta);
        // Backdrop: the cover's green under 62 % black; the blurred flat colour stays flat.
        const QColor backdrop = test::pixel(shot, 150, size.height() - 4);
        EXPECT_NEAR(backdrop.green(), int(200 * 0.38), 4) << size.height();
        EXPECT_LT(backdrop.red(), 4);
        if (view().layout() == Layout::cover) {
            const QColor art = test::pixel(shot, 150, 150);
            EXPECT_GT(art.green(), 100);
            EXPECT_LT(art.red(), 10);
        } else {
            const int side = view().layout() == Layout::bar ? 40 : 56;
            const QPoint thumb = view().layout() == Layout::bar
                                     ? QPoint(10 + side / 2, size.height() / 2)
                                     : QPoint(16 + side / 2, 32 + side / 2);
            EXPECT_EQ(test::pixel(shot, thumb.x(), thumb.y()), fallback) << size.height();
        }
    }
    EXPECT_TRUE(artwork->asked.contains("cma-93234"));
    EXPECT_FALSE(artwork->asked.filter("cover-").size() > 0);
}

// The application's own covers, through the sound views: the default cover
// is a picture, not the flat fill.
TEST_F(MiniPlayerViewTest, TheShippedDefaultCoverIsDrawn) {
    AppBundle::setRoot(QString());  // the build tree's data folder
    model = build(QStringLiteral("none"), std::nullopt);
    panel = std::make_unique<MiniPlayerPanel>(*model, *store);
    panel->show({});
    panel->window()->resize(300, 200);
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::settleCovers());
    view().finishAnimations();
    const QImage shot = test::grab(*panel->window(), Qt::magenta);
    test::saveShot(shot, "miniplayer-card-default-cover");
    // Across the thumbnail the picture varies; a flat fill would not.
    QSet<QRgb> colours;
    for (int x = 20; x < 68; x += 4) colours.insert(test::pixel(shot, x, 60).rgb());
    EXPECT_GT(colours.size(), 3);
}

TEST_F(MiniPlayerViewTest, AClockStepRepaintsOnlyTheTimeAndTheReadout) {
    open({300, 340});
    model->start();
    for (int i = 0; i < 3; ++i) {
        clock.advance(0.5);
        model->tick();
        QCoreApplication::processEvents();
    }
    view().finishAnimations();
    QCoreApplication::processEvents();
    MiniPlayer::takePaintedRegion();
    const QString before = child<QWidget>("titles")->accessibleName();
    clock.advance(1);
    model->tick();
    QCoreApplication::processEvents();
    ASSERT_NE(child<QWidget>("titles")->accessibleName(), before);
    const QRegion painted = MiniPlayer::takePaintedRegion();
    EXPECT_FALSE(painted.isEmpty());
    const QRegion allowed =
        QRegion(child<QWidget>("titles")->geometry()) + child<QWidget>("progress")->geometry();
    EXPECT_TRUE((painted - allowed).isEmpty()) << "only the time, the subtitle and the readout";

    // Half a second later the time text reads the same: nothing at all is painted.
    clock.advance(0.1);
    model->tick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(MiniPlayer::takePaintedRegion().isEmpty());
}

// Pictures of the three layouts in both languages, hovering or not, probed
// where the tile fixes a colour. The tile is always dark: the application's
// light and dark palettes give the same picture.
TEST_F(MiniPlayerViewTest, PicturesOfTheThreeLayouts) {
    struct Shape {
        const char* name;
        QSize size;
    } shapes[] = {{"bar", {300, 64}}, {"card", {300, 200}}, {"cover", {300, 340}}};
    for (const char* language : {"en", "ko"}) {
        for (const Shape& shape : shapes) {
            open(shape.size);
            model->setLanguage(AppLanguage::fromRawValue(language).value());
            QCoreApplication::processEvents();
            model->start();
            clock.advance(65);
            model->tick();
            QCoreApplication::processEvents();
            QImage dark;
            for (bool darkPalette : {false, true}) {
                QApplication::setPalette(Appearance::palette(darkPalette));
                hover(true);
                QCoreApplication::processEvents();
                const QImage shot = test::grab(*panel->window(), Qt::magenta);
                test::saveShot(shot,
                               QString("miniplayer-%1-%2-%3")
                                   .arg(shape.name, language, darkPalette ? "dark" : "light"));
                if (darkPalette) {
                    EXPECT_EQ(shot, dark.isNull() ? shot : dark);
                } else {
                    dark = shot;
                }
            }
            hover(false);
            const QImage shot = test::grab(*panel->window(), Qt::magenta);
            test::saveShot(shot, QString("miniplayer-%1-%2-still").arg(shape.name, language));
            const int h = shape.size.height();
            // Outside the rounded corner: what lies behind the window.
            EXPECT_EQ(test::pixel(shot, 0, 0), QColor(Qt::magenta)) << shape.name;
            // The border: white 14 % over the backdrop is lighter than just inside it.
            const QColor edge = test::pixel(shot, 150, 0);
            const QColor inside = test::pixel(shot, 150, 3);
            EXPECT_GT(edge.lightness(), inside.lightness()) << shape.name;
            // The phase dot of a running focus phase is clay over art.
            auto* titles = child<QWidget>("titles");
            const QRect tg = titles->geometry();
            bool foundDot = false;
            for (int y = tg.top(); y <= tg.bottom() && !foundDot; ++y) {
                const QColor c = test::pixel(shot, tg.left() + 3, y);
                const QColor clay = DezedEdire::clayOnArt();
                foundDot = std::abs(c.red() - clay.red()) < 8 &&
                           std::abs(c.green() - clay.green()) < 8 &&
                           std::abs(c.blue() - clay.blue()) < 8;
            }
            EXPECT_TRUE(foundDot) << shape.name << " " << language;
            EXPECT_LT(h, 481);
        }
    }
    QApplication::setPalette(Appearance::palette(false));
}

// The mini player's covers through the sound views' lookup, with the store
// on loopback: jazz_4 has no cover here, so its cover is the store's
// thumbnail of the default one.
class MiniPlayerCoverTest : public test::CoverFixture {
protected:
    void SetUp() override {
        test::CoverFixture::SetUp();
        test::warmUpFonts();
    }
    // The mini player in its cover layout on a model playing `track`, its
    // covers settled.
    std::unique_ptr<MiniPlayerPanel> open(TolviModel& model) {
        auto panel = std::make_unique<MiniPlayerPanel>(model, *store);
        panel->show({});
        panel->window()->resize(300, 340);
        QCoreApplication::processEvents();
        panel->view()->finishAnimations();
        return panel;
    }
    static CoverArt& sharp(MiniPlayerPanel& panel) {
        return static_cast<SoundArtwork&>(panel.artwork()).art(false);
    }
    static bool settled(MiniPlayerPanel& panel) {
        return QTest::qWaitFor(
            [&] { return !sharp(panel).loading() && CoverCache::pending() == 0; }, 10000);
    }
    // The middle of the art panel, where the sharp cover lies.
    static QColor artMiddle(MiniPlayerPanel& panel, const QString& shot) {
        panel.view()->finishAnimations();
        const QImage image = test::grab(*panel.window(), Qt::magenta);
        test::saveShot(image, shot);
        return test::pixel(image, 150, 140);
    }
};

TEST_F(MiniPlayerCoverTest, TheStoresThumbnailIsFetchedAndCheckedLikeThePanes) {
    const QByteArray good = jpeg(kRemote);
    const struct {
        const char* name;
        QByteArray served;
        CoverSource source;
    } cases[] = {
        {"checked", good, CoverSource::remote},
        {"another-picture", jpeg(kBundle), CoverSource::fill},
        {"cut-short", good.left(good.size() / 2), CoverSource::fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype asked = objectRequests().size();
        serveThumbnail("cma-93234", c.served, good);
        writeStore();
        auto model = build("jazz", QString("jazz_4"));
        auto panel = open(*model);
        ASSERT_TRUE(settled(*panel));
        EXPECT_EQ(sharp(*panel).source(), c.source);
        EXPECT_EQ(objectRequests().size(), asked + 1) << "one request, none for the blurred layers";
        const QColor middle =
            artMiddle(*panel, QStringLiteral("miniplayer-store-cover-%1").arg(c.name));
        const bool remote = std::abs(middle.blue() - kRemote.blue()) < 16 &&
                            std::abs(middle.red() - kRemote.red()) < 16;
        EXPECT_EQ(remote, c.source == CoverSource::remote) << middle.name().toStdString();
        panel.reset();
    }
}

TEST_F(MiniPlayerCoverTest, AThumbnailOnItsWayIsDroppedWhenTheTrackChanges) {
    const QByteArray picture = jpeg(kRemote);
    const QString object = serveThumbnail("cma-93234", picture);
    writeStore();
    test::LoopbackHttpServer::Response stall =
        test::LoopbackHttpServer::Response::answer(200, picture);
    stall.sendBytes = 100;
    stall.stallAfterSending = true;
    server.setResponse(object, stall);
    QSignalSpy stalled(&server, &test::LoopbackHttpServer::stalled);
    QSignalSpy left(&server, &test::LoopbackHttpServer::clientLeftEarly);

    auto model = build("jazz", QString("jazz_4"));
    auto panel = open(*model);
    ASSERT_TRUE(stalled.count() > 0 || stalled.wait(5000));
    EXPECT_TRUE(sharp(*panel).loading());
    // Another track, while the panel is hidden: its own cover, and the request goes.
    panel->hide();
    model->selectTrack(model->playlist().at(0));
    EXPECT_TRUE(left.count() > 0 || left.wait(5000));
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(sharp(*panel).source(), CoverSource::bundle);
}

}  // namespace
}  // namespace tolvi
