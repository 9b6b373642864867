#pragma once

#include <QWidget>

class QAbstractButton;

namespace tolvi {

class AppUpdater;
class TolviModel;
class Spring;
class UpdateDownloadPill;
class UpdateReadyPrompt;

// The updater's progress over the bottom edge of the studio window: a
// "Downloading Update" pill while an update downloads (also while a phase
// runs), else, when an update is ready, not dismissed and no phase runs, the
// prompt "Update ready." with "Relaunch Now" and a close button. Each comes
// in and goes out moving from the bottom edge with a fade. When the prompt
// comes into view after the banner was first shown, "Update ready." is
// announced to accessibility.
//
// The banner lies over `host` (the studio window's content), 16 pixels in from
// its bottom and sides, and only the capsule shown takes the pointer: the rest
// of the window stays as clickable as without it.
class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    enum class Content { none, pill, prompt };

    UpdateBanner(TolviModel& model, AppUpdater& updater, QWidget* host);
    ~UpdateBanner() override;

    // An update is ready, not dismissed, and no phase runs.
    bool showsPrompt() const { return showsPrompt_; }
    // What the banner shows, or is coming to show.
    Content content() const { return content_; }

    QWidget* pill() const;
    QWidget* prompt() const;
    QAbstractButton* relaunchButton() const;
    QAbstractButton* closeButton() const;
    // Whether the pill's spinner is turning (only while the pill shows, and
    // not under Reduce Motion).
    bool spinnerTurning() const;

    // The part of `host` the capsules centre over (all of it when empty): the
    // studio keeps them off its dark side pane.
    void setArea(QRect area);

    static constexpr int kPadding = 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void setContent(Content content, bool animated);
    void place();
    void retranslate();
    QString text(const char* key) const;

    TolviModel& model_;
    AppUpdater& updater_;
    QWidget* host_;
    QRect area_;
    bool showsPrompt_ = false;
    Content content_ = Content::none;
    UpdateDownloadPill* pill_;
    UpdateReadyPrompt* prompt_;
    Spring* pillSpring_;
    Spring* promptSpring_;
};

}  // namespace tolvi
