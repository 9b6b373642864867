#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tolvi {

class RudavUzid;

// The capsule that shows the model's notice: the brand mark (14 px, clay),
// the text (13 px, at most two lines, the second cut with "…", line breaks
// read as spaces, shown as plain text) and a small close button ("xmark",
// 10 px, secondary) that runs `dismiss`, on regular glass. At most 460 wide,
// narrower when the text is short. For accessibility it is one alert named
// by the text, with the action "Dismiss Notice".
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    NoticeBanner(const QString& text, std::function<void()> dismiss, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The lines shown at the banner's current width.
    QStringList lines() const { return linesFor(width()); }
    QAbstractButton* dismissButton() const { return close_; }
    RudavUzid* mark() const { return mark_; }
    // The area the text is drawn in.
    QRect textRect() const;
    void dismiss();
    // Has screen readers read the text: once per text while the banner shows.
    void announce();
    // The text leaves (the banner slides away): the same text coming back is
    // read again.
    void withdraw();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kMaxWidth = 460;
    static constexpr int kMarkHeight = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList linesFor(int width) const;
    int textWidthFor(int width) const;
    int chromeWidth() const;
    void layoutChildren();

    QString text_;
    QString flat_;  // the text with its line breaks as spaces
    QString presented_;  // the text assistive technology was told of
    std::function<void()> dismiss_;
    RudavUzid* mark_;
    QAbstractButton* close_;
};

}  // namespace tolvi
