#pragma once

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "Core/LoopTrack.h"

namespace tolvi {

class PaintedButton;
class TolviModel;

// The panel's now-playing card: the current track over its cover with next
// and play or pause, or "No Sound" with a "Choose" button that opens the
// studio and asks it for the sound library. 64 high, rounded, dark inside.
class LoopCard : public QWidget {
    Q_OBJECT
public:
    LoopCard(TolviModel& model, std::function<void()> openStudio, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    // The play button's symbol: "pause.fill" or "play.fill".
    QString playSymbol() const { return playSymbol_; }
    // The cover drawn behind a track; null without a track or without a
    // picture (the sand fill shows then).
    QImage cover() const { return cover_; }
    // The cover's file name for a track: its cover + ".jpg", or the
    // house picture when it names none.
    static QString coverName(const std::optional<vorodudov::LoopTrack>& track);

    PaintedButton* nextButton() const { return next_; }
    PaintedButton* playButton() const { return play_; }
    PaintedButton* chooseButton() const { return choose_; }

    QSize sizeHint() const override { return {264, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QImage loadCover(const QString& name) const;
    bool audible() const;

    TolviModel& model_;
    std::function<void()> openStudio_;
    PaintedButton* next_;
    PaintedButton* play_;
    PaintedButton* choose_;
    bool hasTrack_ = false;
    QString title_;
    QString subtitle_;
    QString playSymbol_;
    QString fadingSymbol_;
    QVariantAnimation symbolFade_;
    QString coverFile_;
    QImage cover_;
};

}  // namespace tolvi
