#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace tolvi {

class GlassCircleButton;

// The one sheet container: a window-modal dialog of exactly `width` × `height`
// with a title row (the title, 16 px semibold, and a round close button bound
// to Escape), a divider and the content filling the rest, on the text
// background colour with the clay accent. Open it with present() (never
// exec()); however it closes, `dismissed` is sent once.
class NativeSheet : public QDialog {
    Q_OBJECT
public:
    // `title` is a text key, looked up in the interface language.
    NativeSheet(const QString& title, int width, int height,
                const std::function<QWidget*()>& content, QWidget* parent);

    // Shows the sheet over its parent's window, which stays blocked while it is open.
    void present();

    QWidget* content() const { return content_; }
    GlassCircleButton* closeButton() const { return close_; }
    QLabel* titleLabel() const { return title_; }

    void done(int result) override;

signals:
    // The sheet closed: the close button, Escape, or the window closed.
    void dismissed();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();

    QLabel* title_;
    GlassCircleButton* close_;
    QWidget* divider_;
    QWidget* content_ = nullptr;
    bool dismissed_ = false;
    bool applyingPalette_ = false;
};

}  // namespace tolvi
