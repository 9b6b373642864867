#include "Linux/MiniPlayer/MiniPlayer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/MusicLibrary.h"
#include "Linux/MiniPlayer/MiniArtwork.h"
#include "Linux/MiniPlayer/MiniButton.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace rules = MiniPlayerRules;

namespace {

QRegion paintedRegion;

QColor white(qreal opacity) {
    QColor c = Qt::white;
    c.setAlphaF(float(opacity));
    return c;
}

QColor black(qreal opacity) {
    QColor c = Qt::black;
    c.setAlphaF(float(opacity));
    return c;
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// `picture` filled into `size` (centred, cropped); the cover's fill colour without one.
QImage filled(const QImage& picture, const QSize& size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(DezedEdire::sand());
    if (picture.isNull() || size.isEmpty()) return out;
    const QImage scaled =
        picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&out);
    p.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
                scaled);
    return out;
}

// An opaque blur: the picture shrunk by about the radius and drawn back up
// smoothly, twice. Cheap, and made once per cover and size.
QImage blurred(const QImage& source, qreal radius) {
    if (source.isNull() || radius <= 0) return source;
    const qreal factor = std::max(2.0, radius / 3);
    QImage small = source.scaled(std::max(1, int(source.width() / factor)),
                                 std::max(1, int(source.height() / factor)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    small = small
                .scaled(std::max(1, small.width() / 2 + 1), std::max(1, small.height() / 2 + 1),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPainterPath rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

// ---- the time and the subtitle ----

// The time in bold with equal-width digits, digits that change sliding in, and
// below it a phase dot and "phase · track". One accessible element.
class MiniTitles : public QWidget {
    Q_OBJECT
public:
    explicit MiniTitles(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        slide_->setDuration(200);
        slide_->setStartValue(0.0);
        slide_->setEndValue(1.0);
        slide_->setEasingCurve(QEasingCurve::OutCubic);
        connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            slideAt_ = v.toDouble();
            update(timeBox());
        });
        connect(slide_, &QVariantAnimation::finished, this, [this] { previous_.clear(); });
    }

    void setSizes(qreal timeSize, int spacing) {
        if (timeSize_ == timeSize && spacing_ == spacing) return;
        timeSize_ = timeSize;
        spacing_ = spacing;
        update();
    }
    int heightFor() const {
        return QFontMetrics(timeFont()).height() + spacing_ + QFontMetrics(subFont()).height();
    }
    void setTime(const QString& time) {
        if (time_ == time) return;
        if (!time_.isEmpty() && time_.size() == time.size() && isVisible()) {
            previous_ = time_;
            slideAt_ = 0;
            slide_->stop();
            slide_->start();
        }
        time_ = time;
        renewName();
        update(timeBox());
    }
    void setSubtitle(const QString& subtitle, const QColor& dot) {
        if (subtitle_ == subtitle && dot_ == dot) return;
        subtitle_ = subtitle;
        dot_ = dot;
        renewName();
        update(QRect(0, timeBox().bottom() + 1, width(), height()));
    }
    void finishSlide() {
        if (slide_->state() == QAbstractAnimation::Running)
            slide_->setCurrentTime(slide_->duration());
    }
    QString time() const { return time_; }
    QString subtitle() const { return subtitle_; }
    QColor dot() const { return dot_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        paintedRegion += event->region().translated(pos());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect box = timeBox();
        p.setFont(timeFont());
        const QFontMetrics fm(timeFont());
        if (previous_.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(time_, Qt::ElideRight, box.width()));
        } else {
            // Changed characters slide down and out while the new ones come in.
            p.setClipRect(box);
            int x = box.left();
            for (int i = 0; i < time_.size(); ++i) {
                const int w = fm.horizontalAdvance(time_.at(i));
                const QRect cell(x, box.top(), w, box.height());
                if (time_.at(i) == previous_.at(i)) {
                    p.setPen(Qt::white);
                    p.drawText(cell, Qt::AlignCenter, time_.at(i));
                } else {
                    const int shift = int(std::round(box.height() * 0.6 * slideAt_));
                    p.setPen(white(1 - slideAt_));
                    p.drawText(cell.translated(0, shift), Qt::AlignCenter, previous_.at(i));
                    p.setPen(white(slideAt_));
                    p.drawText(cell.translated(0, shift - int(box.height() * 0.6)), Qt::AlignCenter,
                               time_.at(i));
                }
                x += w;
            }
            p.setClipping(false);
        }
        const QFontMetrics sm(subFont());
        const int top = box.bottom() + 1 + spacing_;
        const QRectF dotRect(0, top + (sm.height() - 6) / 2.0, 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(dot_);
        p.drawEllipse(dotRect);
        p.setFont(subFont());
        p.setPen(white(0.65));
        const QRect textBox(12, top, width() - 12, sm.height());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   sm.elidedText(subtitle_, Qt::ElideRight, textBox.width()));
    }

private:
    QFont timeFont() const { return uiFont(timeSize_, FontWeight::bold, true); }
    QFont subFont() const { return uiFont(rules::subtitleSize(timeSize_)); }
    QRect timeBox() const { return {0, 0, width(), QFontMetrics(timeFont()).height()}; }
    void renewName() { setAccessibleName(time_ + QStringLiteral(", ") + subtitle_); }

    qreal timeSize_ = 28;
    int spacing_ = 4;
    QString time_;
    QString previous_;
    qreal slideAt_ = 1;
    QVariantAnimation* slide_;
    QString subtitle_;
    QColor dot_;
};

// ---- the progress readout ----

// Elapsed and total time over a thin bar; one accessible element "Progress".
class MiniProgress : public QWidget {
    Q_OBJECT
public:
    explicit MiniProgress(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(vorodudov::appText(QStringLiteral("Progress")));
    }
    static int preferredHeight() { return QFontMetrics(font()).height() + 6 + 4; }
    void setState(const rules::Times& times, double fill, const QString& percent) {
        percent_ = percent;
        const int fillWidth = int(std::round(fill * width()));
        if (times.elapsed == times_.elapsed && times.total == times_.total &&
            fillWidth == fillWidth_) {
            return;
        }
        times_ = times;
        fill_ = fill;
        fillWidth_ = fillWidth;
        update();
    }
    QString percent() const { return percent_; }
    const rules::Times& times() const { return times_; }

protected:
    void resizeEvent(QResizeEvent*) override { fillWidth_ = int(std::round(fill_ * width())); }
    void paintEvent(QPaintEvent* event) override {
        paintedRegion += event->region().translated(pos());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(font());
        p.setFont(font());
        p.setPen(white(0.8));
        const QRect line(0, 0, width(), fm.height());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, times_.elapsed);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, times_.total);
        const QRectF bar(0, fm.height() + 6, width(), 4);
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.25));
        p.drawRoundedRect(bar, 2, 2);
        if (fill_ > 0) {
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * fill_, 4)), 2, 2);
        }
    }

private:
    static QFont font() { return uiFont(11, FontWeight::medium, true); }
    rules::Times times_;
    double fill_ = 0;
    int fillWidth_ = -1;
    QString percent_ = QStringLiteral("0%");
};

namespace {

class ProgressAccessible : public QAccessibleWidget {
public:
    explicit ProgressAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<MiniProgress*>(widget())->percent();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface* accessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("tolvi::MiniProgress") && object->isWidgetType()) {
        return new ProgressAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

// ---- the tile ----

MiniPlayer::MiniPlayer(TolviModel& model, MiniArtwork& artwork, MiniPlayerPanel& panel,
                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      artwork_(artwork),
      panel_(panel),
      hoverSpring_(new Spring(0.22, 1.0, this)),
      runningSpring_(new Spring(0.25, 1.0, this)),
      artSpring_(new Spring(0.35, 1.0, this)) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    close_ = new MiniCloseDot([this] { panel_.close(); }, this);
    openBar_ = new MiniButton(
        QStringLiteral("Open Tolvi"), QStringLiteral("pip.exit"), 14,
        [this] { panel_.openStudio(false); }, this);
    openChrome_ = new MiniButton(
        QStringLiteral("Open Tolvi"), QStringLiteral("pip.exit"), 13,
        [this] { panel_.openStudio(false); }, this);
    sound_ = new MiniButton(
        QStringLiteral("Play Sound"), QStringLiteral("speaker.slash.fill"), 15,
        [this] {
            // Decided at the press, not at the last paint.
            switch (rules::soundAction(track().has_value(), model_.playing(),
                                       model_.streamRequested())) {
                case rules::SoundAction::chooseSound:
                    panel_.openStudio(true);
                    break;
                case rules::SoundAction::pauseSound:
                    model_.pauseAudio();
                    break;
                case rules::SoundAction::playSound:
                    model_.playAudio();
                    break;
            }
        },
        this);
    previous_ = new MiniButton(
        QStringLiteral("Previous"), QStringLiteral("backward.fill"), 17,
        [this] { model_.previousTrack(); }, this);
    play_ = new MiniPlayButton(
        54, model_.session().running(),
        [this] {
            if (model_.session().running()) {
                model_.pause();
            } else {
                model_.start();
            }
        },
        this);
    next_ = new MiniButton(
        QStringLiteral("Next"), QStringLiteral("forward.fill"), 17,
        [this] { model_.nextTrack(false); }, this);
    reset_ = new MiniButton(
        QStringLiteral("Reset Timer"), QStringLiteral("arrow.counterclockwise"), 15,
        [this] { model_.reset(); }, this);
    titles_ = new MiniTitles(this);
    progress_ = new MiniProgress(this);
    close_->setObjectName(QStringLiteral("close"));
    openBar_->setObjectName(QStringLiteral("openBar"));
    openChrome_->setObjectName(QStringLiteral("openChrome"));
    sound_->setObjectName(QStringLiteral("sound"));
    previous_->setObjectName(QStringLiteral("previous"));
    play_->setObjectName(QStringLiteral("play"));
    next_->setObjectName(QStringLiteral("next"));
    reset_->setObjectName(QStringLiteral("reset"));
    titles_->setObjectName(QStringLiteral("titles"));
    for (QWidget* control : std::initializer_list<QWidget*>{close_, openBar_, openChrome_, sound_,
                                                           previous_, play_, next_, reset_}) {
        control->installEventFilter(this);
    }
    progress_->setObjectName(QStringLiteral("progress"));

    running_ = model_.session().running() ? 1 : 0;
    runningSpring_->jumpTo(running_);
    hoverSpring_->jumpTo(0.0);
    artSpring_->jumpTo(1.0);
    connect(hoverSpring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        relayout();
        update();
    });
    connect(runningSpring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        running_ = v.toDouble();
        refreshSession();
    });
    connect(artSpring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        artFade_ = v.toDouble();
        if (artFade_ >= 1) oldArtPanel_ = QPixmap();
        update(artRect_);
    });

    connect(&model_, &TolviModel::timeTextChanged, this, &MiniPlayer::refreshClock);
    connect(&model_, &TolviModel::nowChanged, this, &MiniPlayer::refreshClock);
    // Every clock step: the sound's part follows its own narrow signals.
    connect(&model_, &TolviModel::sessionChanged, this, [this] {
        refreshClock();
        refreshSession();
    });
    connect(&model_, &TolviModel::runningChanged, this, [this] {
        runningSpring_->animateTo(model_.session().running() ? 1.0 : 0.0);
        refreshClock();
        refreshSession();
    });
    connect(&model_, &TolviModel::phaseChanged, this, &MiniPlayer::refreshSession);
    for (auto signal : {&TolviModel::soundSelectionChanged, &TolviModel::playingChanged,
                        &TolviModel::streamRequestedChanged, &TolviModel::catalogChanged}) {
        connect(&model_, signal, this, &MiniPlayer::refreshSound);
    }
    connect(&model_.music(), &vorodudov::MusicLibrary::availableChanged, this,
            &MiniPlayer::refreshSound);
    connect(&artwork_, &MiniArtwork::changed, this, [this] {
        backdrop_ = artPanel_ = thumbnail_ = QPixmap();
        update();
    });

    refreshClock();
    refreshSession();
    refreshSound();
    setHovering(false);
    hoverSpring_->finishNow();
}

MiniPlayer::~MiniPlayer() = default;

std::optional<vorodudov::LoopTrack> MiniPlayer::track() const {
    return model_.currentTrack();
}

QRegion MiniPlayer::takePaintedRegion() {
    return std::exchange(paintedRegion, QRegion());
}

void MiniPlayer::finishAnimations() {
    hoverSpring_->finishNow();
    runningSpring_->finishNow();
    artSpring_->finishNow();
    play_->finishSwap();
    titles_->finishSlide();
    for (MiniPressable* b : findChildren<MiniPressable*>()) b->finishAnimations();
}

void MiniPlayer::refreshClock() {
    const auto& session = model_.session();
    const vorodudov::Instant now = model_.now();
    titles_->setTime(model_.timeText());
    const double progress = model_.progress();
    progress_->setState(rules::times(session, now), rules::fill(progress),
                        rules::percentText(progress));
    const bool started = rules::started(session, now);
    if (reset_->isEnabled() != started) reset_->setEnabled(started);
    const QString label = rules::startLabelKey(session, now);
    if (play_->title() != label) play_->setTitle(label);
}

void MiniPlayer::refreshSession() {
    const auto& session = model_.session();
    play_->setRunning(session.running());
    const QColor phase = session.phase == vorodudov::FocusPhase::rest ? DezedEdire::sageOnArt()
                                                                      : DezedEdire::clayOnArt();
    // The running share fades the dot between the still white and the phase's colour.
    titles_->setSubtitle(rules::subtitle(session, track()), mix(white(0.4), phase, running_));
}

void MiniPlayer::refreshSound() {
    const auto current = track();
    const auto action =
        rules::soundAction(current.has_value(), model_.playing(), model_.streamRequested());
    sound_->setTitle(rules::soundTitleKey(action));
    sound_->setSymbol(rules::soundSymbol(action));
    const bool several = model_.playlist().size() >= 2;
    previous_->setEnabled(several);
    next_->setEnabled(several);
    refreshSession();
    refreshCover();
}

void MiniPlayer::refreshCover() {
    const auto current = track();
    const QString name = artwork_.coverName(current);
    const QString id = current ? current->id : QString();
    if (name == coverName_ && id == trackID_) return;
    const bool crossFade = !coverName_.isEmpty() && layout_ == Layout::cover && !artPanel_.isNull();
    if (crossFade) {
        oldArtPanel_ = artPanel_;
        artSpring_->jumpTo(0.0);
        artSpring_->animateTo(1.0);
    }
    coverName_ = name;
    trackID_ = id;
    backdrop_ = artPanel_ = thumbnail_ = QPixmap();
    // Asked at once, not at the next paint: a thumbnail of the old cover
    // still on its way is dropped even while the panel is hidden.
    artwork_.picture(current, false);
    artwork_.picture(current, true);
    update();
}

void MiniPlayer::setHovering(bool hovering) {
    hovering_ = hovering;
    for (QWidget* chrome : std::initializer_list<QWidget*>{close_, openChrome_}) {
        chrome->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    }
    // In the cover layout the transport sits over the art only while hovering.
    const bool transportHidden = layout_ == Layout::cover && !hovering;
    for (QWidget* w : std::initializer_list<QWidget*>{sound_, previous_, play_, next_, reset_}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, transportHidden);
    }
    if (layout_ == Layout::bar) {
        for (QWidget* w : std::initializer_list<QWidget*>{sound_, play_}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    }
    hoverSpring_->animateTo(hovering ? 1.0 : 0.0);
    relayout();
    update();
}

void MiniPlayer::enterEvent(QEnterEvent*) {
    setHovering(true);
}
void MiniPlayer::leaveEvent(QEvent*) {
    if (!keyboardInside_) setHovering(false);
}

bool MiniPlayer::eventFilter(QObject* watched, QEvent* event) {
    // The keyboard shows the controls it walks through, as the pointer does;
    // they go when the window loses the keyboard and the pointer is away.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            keyboardInside_ = true;
            if (!hovering_) setHovering(true);
        }
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && keyboardInside_) {
            keyboardInside_ = false;
            if (!underMouse()) setHovering(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MiniPlayer::resizeEvent(QResizeEvent*) {
    const Layout next = rules::layoutFor(height());
    if (next != layout_) {
        layout_ = next;
        setHovering(hovering_);
        hoverSpring_->finishNow();
    }
    backdrop_ = artPanel_ = oldArtPanel_ = thumbnail_ = QPixmap();
    relayout();
}

QRect MiniPlayer::gripRect() const {
    return {width() - 18, height() - 18, 18, 18};
}

void MiniPlayer::setCutToShape(bool cut) {
    if (cut == cutToShape_) return;
    cutToShape_ = cut;
    update(gripRect());
}

QList<QLineF> MiniPlayer::gripStrokes() const {
    const QRectF g = gripRect();
    // In the corner of the grip's frame; cut to the rounded shape, 4 px further
    // in, where the radius-16 and radius-20 arcs leave them whole.
    const qreal in = cutToShape_ ? 4 : 0;
    const QPointF o = g.bottomRight() - QPointF(in, in);
    return {QLineF(o + QPointF(-3, -4), o + QPointF(-4, -3)),
            QLineF(o + QPointF(-3, -8), o + QPointF(-8, -3))};
}

QRect MiniPlayer::progressRect() const {
    return layout_ == Layout::cover ? progress_->geometry() : QRect();
}

void MiniPlayer::layoutControls(const QRect& row, int diameter) {
    const int cy = row.center().y();
    sound_->move(row.left(), cy - 15);
    reset_->move(row.right() - 31, cy - 15);
    const int middle = 32 + 10 + diameter + 10 + 32;
    const int mx = row.left() + (row.width() - middle) / 2;
    previous_->move(mx, cy - 15);
    play_->setDiameter(diameter);
    play_->move(mx + 42, cy + 1 - diameter / 2);
    next_->move(mx + 42 + diameter + 10, cy - 15);
}

void MiniPlayer::relayout() {
    const int w = width();
    const int h = height();
    const qreal hv = hover_;
    const bool bar = layout_ == Layout::bar;
    const bool cover = layout_ == Layout::cover;
    openBar_->setVisible(bar);
    openChrome_->setVisible(!bar);
    previous_->setVisible(!bar);
    next_->setVisible(!bar);
    reset_->setVisible(!bar);
    progress_->setVisible(cover);
    close_->setFade(hv);
    openChrome_->setFade(hv);
    const qreal transport = cover ? hv : 1;
    for (MiniPressable* b :
         std::initializer_list<MiniPressable*>{sound_, previous_, play_, next_, reset_}) {
        b->setFade(transport);
    }
    if (bar) {
        const qreal leading = 10 - 4 * hv;
        const qreal column = 22 + 10;
        const int colX = int(std::round(leading - (1 - hv) * column));
        const int colY = (h - (22 + 4 + 27)) / 2;
        close_->move(colX, colY);
        barGrip_ = QRectF(colX + 0.5, colY + 26, 21, 27);
        thumbRect_ = QRect(int(std::round(leading + hv * column)), (h - 40) / 2, 40, 40);
        const int openX = w - 6 - 32;
        openBar_->move(openX, (h - 32) / 2);
        const int playX = openX - 10 - 34;
        play_->setDiameter(34);
        play_->move(playX, (h - 34) / 2);
        const int soundX = playX - 10 - 32;
        sound_->move(soundX, (h - 32) / 2);
        const int titlesX = thumbRect_.right() + 1 + 10;
        const int dividerX = soundX - 10 - 1;
        titles_->setSizes(17, 1);
        const int th = titles_->heightFor();
        titles_->setGeometry(titlesX, (h - th) / 2, std::max(0, dividerX - 10 - titlesX), th);
        artRect_ = QRect();
        return;
    }
    close_->move(8, 5);
    openChrome_->move(w - 8 - 32, 0);
    chromeGrip_ = QRectF((w - 33) / 2.0, (32 - 21) / 2.0, 33, 21);
    if (!cover) {
        const int extra = h - 32 - 56 - 44;
        const int after = std::max(10, extra / 2);
        const int before = std::max(6, extra - after);
        thumbRect_ = QRect(16, 32, 56, 56);
        titles_->setSizes(24, 4);
        const int th = titles_->heightFor();
        const int titlesX = 16 + 56 + 12;
        titles_->setGeometry(titlesX, 32 + (56 - th) / 2, std::max(0, w - 16 - titlesX), th);
        layoutControls(QRect(12, 32 + 56 + before, w - 24, 44), 44);
        artRect_ = QRect();
        return;
    }
    titles_->setSizes(28, 4);
    const int th = titles_->heightFor();
    const int block = 12 + th + 16;
    artRect_ = QRect(8, 32, w - 16, std::max(0, h - 32 - block));
    titles_->setGeometry(16, artRect_.bottom() + 1 + 12, w - 32, th);
    layoutControls(
        QRect(artRect_.left() + 14, artRect_.center().y() - 27, artRect_.width() - 28, 54), 54);
    const int ph = MiniProgress::preferredHeight();
    progress_->setGeometry(artRect_.left() + 14, artRect_.bottom() + 1 - 12 - ph,
                           artRect_.width() - 28, ph);
    thumbRect_ = QRect();
}

QPixmap MiniPlayer::thumbnailPicture(int side, qreal radius) {
    const qreal ratio = devicePixelRatioF();
    if (!thumbnail_.isNull() && thumbnail_.width() == int(side * ratio)) return thumbnail_;
    QImage image = filled(artwork_.picture(track(), false), QSize(side, side) * ratio);
    QPixmap out(image.size());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    const QRectF box(0, 0, side, side);
    p.setClipPath(rounded(box, radius));
    p.scale(1 / ratio, 1 / ratio);
    p.drawImage(0, 0, image);
    p.scale(ratio, ratio);
    p.setClipping(false);
    p.setPen(QPen(white(0.12), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(box.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25));
    p.end();
    out.setDevicePixelRatio(ratio);
    thumbnail_ = out;
    return out;
}

QPixmap MiniPlayer::artPanelPicture(const QSize& size) {
    const qreal ratio = devicePixelRatioF();
    if (!artPanel_.isNull() && artPanel_.size() == size * ratio) return artPanel_;
    const QSize device = size * ratio;
    QPixmap out(device);
    out.fill(Qt::black);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, blurred(filled(artwork_.picture(track(), true), device), 24 * ratio));
    p.scale(ratio, ratio);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    p.fillRect(all, black(0.25));
    // The whole cover, fitted and rounded, on a soft shadow.
    const QImage picture = artwork_.picture(track(), false);
    const QRectF room = all.adjusted(28, 16, -28, -44);
    QSizeF fit = picture.isNull() ? QSizeF(room.size()) : QSizeF(picture.size());
    fit.scale(room.size(), Qt::KeepAspectRatio);
    const QRectF art(room.center() - QPointF(fit.width(), fit.height()) / 2, fit);
    if (art.width() > 0 && art.height() > 0) {
        QImage shadow(device, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter s(&shadow);
            s.setRenderHint(QPainter::Antialiasing);
            s.scale(ratio, ratio);
            s.setPen(Qt::NoPen);
            s.setBrush(black(0.45));
            s.drawPath(rounded(art.translated(0, 8), 6));
        }
        p.save();
        p.resetTransform();
        p.drawImage(0, 0, blurred(shadow, 14 * ratio));
        p.restore();
        p.save();
        p.setClipPath(rounded(art, 6));
        if (picture.isNull()) {
            p.fillRect(art, DezedEdire::sand());
        } else {
            p.drawImage(art, picture);
        }
        p.restore();
    }
    QLinearGradient shade(all.topLeft(), all.bottomLeft());
    shade.setColorAt(0.55, Qt::transparent);
    shade.setColorAt(1.0, black(0.6));
    p.fillRect(all, shade);
    p.end();
    out.setDevicePixelRatio(ratio);
    artPanel_ = out;
    return out;
}

void MiniPlayer::paintBackdrop(QPainter& painter) {
    const qreal ratio = devicePixelRatioF();
    if (backdrop_.isNull() || backdrop_.size() != size() * ratio) {
        QImage image = blurred(filled(artwork_.picture(track(), true), size() * ratio), 48 * ratio);
        QPainter p(&image);
        p.fillRect(image.rect(), black(0.62));
        p.end();
        backdrop_ = QPixmap::fromImage(image);
        backdrop_.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, backdrop_);
}

void MiniPlayer::paintGrip(QPainter& painter, const QRectF& box, int columns, int rows,
                           qreal opacity) {
    if (opacity <= 0) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.55 * opacity));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            painter.drawEllipse(QRectF(box.left() + 6 + c * 6, box.top() + 6 + r * 6, 3, 3));
        }
    }
}

void MiniPlayer::paintArtPanel(QPainter& painter) {
    if (artRect_.isEmpty()) return;
    painter.save();
    painter.setClipPath(rounded(artRect_, 12), Qt::IntersectClip);
    if (!oldArtPanel_.isNull() && artFade_ < 1) {
        painter.drawPixmap(artRect_.topLeft(), oldArtPanel_);
        painter.setOpacity(artFade_);
    }
    painter.drawPixmap(artRect_.topLeft(), artPanelPicture(artRect_.size()));
    painter.setOpacity(1);
    if (hover_ > 0) painter.fillRect(artRect_, black(0.42 * hover_));
    painter.restore();
}

void MiniPlayer::paintEvent(QPaintEvent* event) {
    paintedRegion += event->region();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = rules::radius(layout_);
    const QRectF tile(rect());
    painter.setClipPath(rounded(tile, radius));
    paintBackdrop(painter);
    switch (layout_) {
        case Layout::bar:
            paintGrip(painter, barGrip_, 2, 3, hover_);
            painter.drawPixmap(thumbRect_.topLeft(), thumbnailPicture(40, 7));
            painter.fillRect(QRectF(sound_->x() - 10 - 1, (height() - 26) / 2.0, 1, 26),
                             white(0.18));
            break;
        case Layout::card:
            paintGrip(painter, chromeGrip_, 4, 2, hover_);
            painter.drawPixmap(thumbRect_.topLeft(), thumbnailPicture(56, 8));
            break;
        case Layout::cover:
            paintGrip(painter, chromeGrip_, 4, 2, hover_);
            paintArtPanel(painter);
            break;
    }
    painter.setClipping(false);
    painter.setPen(QPen(white(0.14), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(tile.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25));
    if (hover_ > 0) {
        QPen pen(white(0.45 * hover_), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawLines(gripStrokes());
    }
}

void MiniPlayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressPoint_ = event->globalPosition().toPoint();
    if (hovering_ && gripRect().contains(event->position().toPoint())) {
        // The grip reacts at once, with no distance to travel first.
        gesture_ = Gesture::resizing;
        panel_.startDrag(MiniPlayerPanel::DragKind::resize, pressPoint_);
        return;
    }
    gesture_ = Gesture::pending;
}

void MiniPlayer::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pointer = event->globalPosition().toPoint();
    switch (gesture_) {
        case Gesture::none: {
            // The diagonal resize pointer over the grip, while it is there.
            const bool overGrip = hovering_ && gripRect().contains(event->position().toPoint());
            if (overGrip != (cursor().shape() == Qt::SizeFDiagCursor)) {
                setCursor(overGrip ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
            }
            return;
        }
        case Gesture::resizing:
            panel_.drag(MiniPlayerPanel::DragKind::resize, pointer);
            return;
        case Gesture::pending:
            if (std::hypot(pointer.x() - pressPoint_.x(), pointer.y() - pressPoint_.y()) < 2)
                return;
            gesture_ = Gesture::moving;
            panel_.startDrag(MiniPlayerPanel::DragKind::move, pressPoint_);
            [[fallthrough]];
        case Gesture::moving:
            panel_.drag(MiniPlayerPanel::DragKind::move, pointer);
            return;
    }
}

void MiniPlayer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool dragged = gesture_ == Gesture::moving || gesture_ == Gesture::resizing;
    gesture_ = Gesture::none;
    if (dragged) panel_.endDrag();
}

}  // namespace tolvi

#include "MiniPlayer.moc"
