#include "Shared/Engine/ActivityRecorder.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/PrivateText.h"
#include "Shared/Engine/ScreenCapture.h"
#include "Shared/Engine/TextRecognizer.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::FocusPhase;
using vorodudov::FocusRecord;
using vorodudov::FocusSession;
using vorodudov::Instant;

namespace {

// Long before any record: a new record may read the screen at once.
constexpr Instant kDistantPast(-63114076800.0);

// The first `count` characters as the user sees them (grapheme clusters).
QString leftCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count) return text.left(finder.position());
    }
    return text;
}

}  // namespace

ActivityRecorder::ActivityRecorder(const vorodudov::Clock& clock, vorodudov::DefaultsStore& store,
                                   Workspace& workspace, ScreenCapture* capture,
                                   TextRecognizer* recognizer, QObject* parent)
    : QObject(parent),
      clock_(clock),
      store_(store),
      workspace_(workspace),
      capture_(capture),
      recognizer_(recognizer),
      observedApp_(ActivityName::unobserved),
      detailAt_(kDistantPast) {
    // Each event is handled in a later turn of the main loop, as a task of
    // its own, and credited at the moment it is handled.
    connect(&workspace_, &Workspace::notified, this, &ActivityRecorder::handle,
            Qt::QueuedConnection);
}

ActivityRecorder::~ActivityRecorder() = default;

void ActivityRecorder::setCurrent(std::optional<FocusRecord> record) {
    current_ = std::move(record);
    emit currentChanged();
}

void ActivityRecorder::setForeground(bool value) {
    if (foreground_ == value) return;
    foreground_ = value;
    emit foregroundChanged(value);
}

bool ActivityRecorder::looksPrivate(const QString& text) {
    return PrivateText::looksPrivate(text);
}

QString ActivityRecorder::joinEvidence(const QString& title, const QStringList& lines) {
    QStringList parts;
    if (!title.isEmpty()) parts << title;
    for (const QString& line : lines) {
        if (!line.isEmpty()) parts << line;
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

void ActivityRecorder::handle(Workspace::Event event) {
    switch (event) {
        case Workspace::Event::willSleep:
        case Workspace::Event::screensDidSleep:
        case Workspace::Event::sessionDidResignActive:
            awake_ = false;
            break;
        case Workspace::Event::didWake:
        case Workspace::Event::screensDidWake:
        case Workspace::Event::sessionDidBecomeActive:
            awake_ = true;
            break;
        case Workspace::Event::didActivateApplication:
            break;
    }
    advance(clock_.now());
}

void ActivityRecorder::advance(Instant at) {
    if (!previous_ || !until_) return;
    const Instant end = std::min(*until_, at);
    if (!(end > *previous_)) return;
    // Measured to `at`: a long silence counts as unobserved as a whole, also
    // when the phase ended during it.
    const double gap = at - *previous_;
    const QString& name = gap < kGapSeconds ? observedApp_ : ActivityName::unobserved;
    if (current_) {
        current_->credit(name, *previous_, end);
        emit currentChanged();
    }
    previous_ = end;
    observedApp_ = frontApp();
}

void ActivityRecorder::sync(const FocusSession& session, bool details, bool enabled) {
    const Instant now = clock_.now();
    const bool active =
        enabled && session.phase == FocusPhase::focus && session.ends && *session.ends > now;
    advance(now);

    bool kept = false;
    if (current_ && current_->id == session.id) {
        if (active) {
            kept = true;
        } else {
            finish();
        }
    } else {
        finish();
        if (active) setCurrent(FocusRecord(session.id, now));
    }

    if (detailEnabled_ && !details) ++epoch_;
    detailEnabled_ = details && active;
    workspace_.setFollowingTitles(detailEnabled_);

    if (active) {
        if (!previous_ || !kept) detailAt_ = kDistantPast;
        previous_ = now;
        observedApp_ = frontApp();
        until_ = session.ends;
    } else {
        previous_.reset();
        until_.reset();
    }
    // The recognizer's memory is kept only while readings may come.
    if (!detailEnabled_ && recognizer_ != nullptr) recognizer_->unload();
}

void ActivityRecorder::sample(const FocusSession& session, bool details) {
    if (!previous_ || !until_ || !session.running() || session.phase != FocusPhase::focus ||
        !current_ || current_->id != session.id) {
        return;
    }
    const Instant now = clock_.now();
    const Instant end = std::min(*until_, now);
    if (end - *previous_ < kMinimumStretch) return;
    advance(now);
    checkpoint();

    if (details && now < *until_ && now - detailAt_ >= kReadingInterval && !busy_) {
        detailAt_ = now;
        if (awake_ && capture_ != nullptr && capture_->allowed()) {
            const std::int64_t generation = epoch_;
            busy_ = true;
            QMetaObject::invokeMethod(
                this, [this, id = session.id, generation] { read(id, generation); },
                Qt::QueuedConnection);
        }
    }
}

void ActivityRecorder::finish() {
    // A handed-in record that has not been credited since stays as it is.
    if (!current_ || !previous_) return;
    ++epoch_;
    const FocusRecord record = std::move(*current_);
    setCurrent(std::nullopt);
    if (completed_) completed_(record);
    // Only now that the model holds (and has stored) the record.
    vorodudov::Setting(store_, vorodudov::keys::activeRecord).remove();
}

void ActivityRecorder::checkpoint() {
    if (!current_) return;
    vorodudov::Setting(store_, vorodudov::keys::activeRecord).set(current_->encode());
}

QString ActivityRecorder::frontApp() const {
    if (!awake_) return ActivityName::unobserved;
    const std::optional<FrontApplication> front = workspace_.frontApplication();
    if (!front) return ActivityName::unobserved;
    if (front->isSelf) return ActivityName::tolvi;
    return front->name.isEmpty() ? ActivityName::unobserved : front->name;
}

void ActivityRecorder::read(const QString& id, std::int64_t generation) {
    capture_->captureFrontWindow(
        this, [this, id, generation](std::optional<WindowPicture> picture) {
            // Nothing to read, or nothing its text could still be used for.
            if (!picture || !fresh(id, generation)) {
                busy_ = false;
                return;
            }
            // Without a picture (a Wayland desktop gives titles only) the title is all.
            if (recognizer_ == nullptr || picture->picture.isNull()) {
                applyReading(id, generation, picture->app, picture->title, picture->title);
                return;
            }
            recognizer_->recognize(picture->picture, kReadingLines, this,
                                   [this, id, generation, app = picture->app,
                                    title = picture->title](const QStringList& lines) {
                                       applyReading(id, generation, app, title,
                                                    joinEvidence(title, lines));
                                   });
        });
}

bool ActivityRecorder::fresh(const QString& id, std::int64_t generation) const {
    // The recorder may have moved on in any way while the reading ran.
    return current_ && current_->id == id && previous_ && epoch_ == generation &&
           clock_.now() < until_.value_or(kDistantPast) && detailEnabled_;
}

void ActivityRecorder::applyReading(const QString& id, std::int64_t generation, const QString& app,
                                    const QString& title, const QString& text) {
    if (fresh(id, generation)) {
        if (!looksPrivate(title)) current_->sight(title, app);
        appendEvidence(text);
        emit currentChanged();
    }
    busy_ = false;
}

void ActivityRecorder::appendEvidence(const QString& text) {
    if (text.isEmpty() || looksPrivate(text) || !current_) return;
    const QString line = leftCharacters(text, kMaxEvidenceLength);
    QStringList& evidence = current_->evidence;
    if (evidence.contains(line)) return;
    evidence.append(line);
    if (evidence.size() > kMaxEvidenceLines) {
        evidence.remove(0, evidence.size() - kMaxEvidenceLines);
    }
}

}  // namespace tolvi
