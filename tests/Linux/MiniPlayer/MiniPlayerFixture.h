#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "Linux/MiniPlayer/MiniArtwork.h"
#include "Linux/MiniPlayer/MiniButton.h"
#include "Linux/MiniPlayer/MiniPlayer.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/SoundFixture.h"

namespace tolvi::test {

// Covers as flat colours, so a pixel tells which cover was drawn; the names
// asked for are kept.
class FlatArtwork : public MiniArtwork {
public:
    QString coverName(const std::optional<vorodudov::LoopTrack>& track) const override {
        return track ? QStringLiteral("cover-") + track->id : QStringLiteral("cma-93234");
    }
    QImage picture(const std::optional<vorodudov::LoopTrack>& track, bool) override {
        const QString name = coverName(track);
        asked << name;
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(colorOf(name));
        return image;
    }
    static QColor colorOf(const QString& name) {
        return name == QLatin1String("cma-93234") ? QColor(0, 200, 0) : QColor(40, 80, 200);
    }
    QStringList asked;
};

// A mini player on a model with fakes: the jazz group (three tracks) unless told.
class MiniPlayerFixture : public SoundFixture {
protected:
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<FlatArtwork> artwork = std::make_unique<FlatArtwork>();
    std::unique_ptr<MiniPlayerPanel> panel;
    int studioOpened = 0;

    void SetUp() override {
        SoundFixture::SetUp();
        warmUpFonts();
    }
    void TearDown() override {
        panel.reset();
        model.reset();
        SoundFixture::TearDown();
    }

    MiniPlayer& open(QSize size = {300, 340}, const QString& loop = QStringLiteral("jazz"),
                     std::optional<QString> track = QStringLiteral("jazz_1")) {
        panel.reset();
        model.reset();
        model = build(loop, track);
        panel = std::make_unique<MiniPlayerPanel>(*model, *store, artwork.get());
        panel->show([this] { ++studioOpened; });
        panel->window()->resize(size);
        QCoreApplication::processEvents();
        view().finishAnimations();
        return view();
    }
    MiniPlayer& view() const { return *panel->view(); }
    template <typename T = QAbstractButton>
    T* child(const char* name) const {
        return view().findChild<T*>(QString::fromLatin1(name));
    }

    void hover(bool on) {
        if (on) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), view().mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(&view(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&view(), &leave);
        }
        view().finishAnimations();
    }

    // A mouse event to the tile with explicit local and screen points, so the
    // window moving under the pointer does not change what the test says.
    void mouse(QEvent::Type type, QPoint local, QPoint global) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &event);
    }

    // Clicks the widget at `local` (in the tile) the way the window system would:
    // to the deepest child that takes mouse events there.
    void clickAt(QPoint local) {
        QWidget* target = view().childAt(local);
        if (!target) target = &view();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&view(), local));
    }
};

}  // namespace tolvi::test
