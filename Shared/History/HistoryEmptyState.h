#pragma once

#include <QWidget>

class QLabel;

namespace tolvi {

// What the page shows before the first focus session is finished: a clock
// symbol, "No History Yet" and what will appear here.
class HistoryEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit HistoryEmptyState(QWidget* parent = nullptr);

    static constexpr int kSymbolSize = 40;

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLabel* symbol_;
    QLabel* title_;
    QLabel* description_;
};

}  // namespace tolvi
