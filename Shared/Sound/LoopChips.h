#pragma once

#include <QWidget>
#include <functional>

#include "Core/SoundGroup.h"
#include "Shared/Sound/SoundButton.h"

namespace tolvi {

class ChipStrip;
class Spring;
class TolviModel;

// One chip of the strip: the group's name on a capsule 30 px high, 13 px
// padding each side; the current group's chip white with black semibold
// text, the others white at 16 % with white medium text. Sound off reads
// "chip.soundOff" ("Off"); every chip's accessible name is the group's label.
class GroupChip : public SoundButton {
    Q_OBJECT
public:
    GroupChip(vorodudov::SoundGroup group, QWidget* parent = nullptr);

    vorodudov::SoundGroup group() const { return group_; }
    QString text() const { return text_; }
    bool isCurrent() const { return isSelected(); }
    void setCurrent(bool current);
    // Looks the texts up again in the interface language.
    void relabel();

    static constexpr int kHeight = 30;
    static constexpr int kPadding = 13;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitSize();

    vorodudov::SoundGroup group_;
    QString text_;
};

// The round close button at the strip's end: "xmark" on a 30 px circle of
// white at 16 %, named "Close", pressed by Escape too.
class ChipCloseButton : public SoundButton {
    Q_OBJECT
public:
    explicit ChipCloseButton(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The strip of sound-group chips at the top of the sound pane: every group
// but sound off in catalog order, then sound off. Pressing a chip selects its
// group through the model (also the current one). The strip scrolls sideways
// (the mouse wheel too), fades out at both ends, and keeps the current chip
// in the middle: at once when it first shows, on a spring when the group
// changes afterwards, from here or anywhere else. With `onClose` a close
// button stands at the right end. For assistive technology the whole strip
// is one group, "Choose a Sound".
class LoopChips : public QWidget {
    Q_OBJECT
public:
    LoopChips(TolviModel& model, std::function<void()> onClose, QWidget* parent = nullptr);

    // The chips' groups in display order.
    static QList<vorodudov::SoundGroup> groups();
    // The session's group; sound off when it names none.
    static vorodudov::SoundGroup currentGroup(const TolviModel& model);

    vorodudov::SoundGroup current() const { return current_; }
    GroupChip* chip(vorodudov::SoundGroup group) const;
    const QList<GroupChip*>& chips() const { return chips_; }
    QAbstractButton* closeButton() const { return close_; }
    QWidget* strip() const;

    // How far the strip is scrolled, in pixels.
    qreal offset() const;
    // The offset that centres `group`'s chip, within what the strip can scroll.
    qreal centredOffset(vorodudov::SoundGroup group) const;
    // A scroll is under way, and how many have run.
    bool scrolling() const;
    int scrollsStarted() const { return scrollsStarted_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void relabel();
    void scrollTo(vorodudov::SoundGroup group, bool animated);

    TolviModel& model_;
    ChipStrip* strip_;
    QList<GroupChip*> chips_;
    QAbstractButton* close_ = nullptr;
    vorodudov::SoundGroup current_;
    Spring* spring_;
    int scrollsStarted_ = 0;
    bool shownOnce_ = false;
    // Until the strip moves by itself or by the user, it keeps centring
    // the current chip at once when its size changes.
    bool moved_ = false;
};

}  // namespace tolvi
