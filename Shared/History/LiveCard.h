#pragma once

#include <QList>
#include <QWidget>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace tolvi {

class AppChips;
class FlowStrip;

// The sand dot before "Recording Now", pulsing between full and 35 %
// opacity while it is shown (and standing still under Reduce Motion). Only
// the dot is repainted; a hidden or minimised card runs no timer.
class PulseDot : public QWidget {
    Q_OBJECT
public:
    explicit PulseDot(QWidget* parent = nullptr);

    static constexpr int kSize = 7;
    static constexpr int kHalfPeriodMs = 1000;

    qreal opacity() const { return opacity_; }
    bool pulsing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QVariantAnimation* pulse_;
    qreal opacity_ = 1;
    QWidget* watchedWindow_ = nullptr;
};

// The record being written: "Recording Now", the time credited so far and
// the path between applications as it grows.
class LiveCard : public QWidget {
    Q_OBJECT
public:
    LiveCard(vorodudov::FocusRecord record, AppPalette palette, QWidget* parent = nullptr);

    static constexpr int kPadding = 14;
    static constexpr int kSpacing = 10;
    static constexpr int kRadius = 12;
    static constexpr int kStripHeight = 8;

    // The record grew (about once a second), maybe with new colours. Touches
    // only what differs.
    void setRecord(const vorodudov::FocusRecord& record, const AppPalette& palette);
    const vorodudov::FocusRecord& record() const { return record_; }

    PulseDot* dot() const { return dot_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* durationLabel() const { return duration_; }
    FlowStrip* strip() const { return strip_; }
    AppChips* chips() const { return chips_; }
    // "Your path between apps will appear here.", while nothing is credited.
    QLabel* placeholder() const { return placeholder_; }

signals:
    // The card's height may differ now.
    void heightMayHaveChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillBody();
    void applyColors();

    vorodudov::FocusRecord record_;
    AppPalette palette_;
    QList<vorodudov::FocusRecord::Entry> chipApps_;
    QVBoxLayout* column_ = nullptr;
    PulseDot* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* duration_ = nullptr;
    FlowStrip* strip_ = nullptr;
    AppChips* chips_ = nullptr;
    QLabel* placeholder_ = nullptr;
};

}  // namespace tolvi
