#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace tolvi {

// Says that recording is off and offers the way to the settings window,
// where it can be turned on. The button only opens that window.
class RecordingOffBanner : public QWidget {
    Q_OBJECT
public:
    explicit RecordingOffBanner(std::function<void()> openSettings, QWidget* parent = nullptr);

    static constexpr int kRadius = 12;

    QLabel* textLabel() const { return text_; }
    QPushButton* settingsButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLabel* symbol_;
    QLabel* text_;
    QPushButton* button_;
};

}  // namespace tolvi
