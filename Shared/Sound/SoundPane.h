#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace tolvi {

class TolviModel;

// The sound pane. A stand-in until the sound views come: a dark backdrop with
// the selected group's name and, when `onClose` is given, a round "Close"
// button bound to Escape that runs it.
class SoundPane : public QWidget {
    Q_OBJECT
public:
    explicit SoundPane(TolviModel& model, std::function<void()> onClose = {},
                       QWidget* parent = nullptr);

    // The close button, or none without `onClose`.
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showGroup();

    TolviModel& model_;
    QString group_;
    QAbstractButton* close_ = nullptr;
};

}  // namespace tolvi
