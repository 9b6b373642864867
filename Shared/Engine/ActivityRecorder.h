#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "Core/Instant.h"
#include "Shared/Engine/Workspace.h"

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class ScreenCapture;
class TextRecognizer;

// Turns focus time into a record: while recording is on and a focus phase
// runs, it keeps one running record under the session's identifier, credits
// each stretch of time to the application that was in front when the stretch
// began, stores the running record about once a second and hands each
// finished record over. With screen details on it also reads the front
// window at most every 15 seconds. Main thread only.
class ActivityRecorder : public QObject {
    Q_OBJECT
public:
    using Completed = std::function<void(const vorodudov::FocusRecord&)>;

    // `capture` and `recognizer` may be null: then the screen is never read.
    ActivityRecorder(const vorodudov::Clock& clock, vorodudov::DefaultsStore& store,
                     Workspace& workspace, ScreenCapture* capture, TextRecognizer* recognizer,
                     QObject* parent = nullptr);
    ~ActivityRecorder() override;

    // After every change of the session or of the recording settings, and at
    // the activate step: credits up to now and opens, continues or finishes
    // the running record.
    void sync(const vorodudov::FocusSession& session, bool details, bool enabled);
    // One clock step, while recording is on: credits once at least a second
    // has passed, stores the record and may start a screen reading.
    void sample(const vorodudov::FocusSession& session, bool details);

    // The running record. The model writes it only to hand in the stored
    // record of the session's identifier, just before a `sync`.
    const std::optional<vorodudov::FocusRecord>& current() const { return current_; }
    void setCurrent(std::optional<vorodudov::FocusRecord> record);

    // Whether a Tolvi window is active (the studio window's scene); false
    // until one is.
    bool foreground() const { return foreground_; }
    void setForeground(bool value);

    // Receives each finished record, once.
    void setCompleted(Completed completed) { completed_ = std::move(completed); }

    // A screen reading is under way.
    bool readingInProgress() const { return busy_; }

    // Titles and texts that look private are never kept.
    static bool looksPrivate(const QString& text);
    // The title and the recognized lines, empty ones left out, joined by " · ".
    static QString joinEvidence(const QString& title, const QStringList& lines);

    // A silence this long or longer is unobserved time.
    static constexpr double kGapSeconds = 4.0;
    // Clock steps credit once this much time has gathered.
    static constexpr double kMinimumStretch = 1.0;
    static constexpr double kReadingInterval = 15.0;
    static constexpr int kReadingLines = 5;
    static constexpr qsizetype kMaxEvidenceLength = 500;
    static constexpr qsizetype kMaxEvidenceLines = 100;

signals:
    // Every write of `current`, also one that changes it in place.
    void currentChanged();
    void foregroundChanged(bool foreground);

private:
    void handle(Workspace::Event event);
    void advance(vorodudov::Instant at);
    void finish();
    void checkpoint();
    QString frontApp() const;
    void read(const QString& id, std::int64_t generation);
    bool fresh(const QString& id, std::int64_t generation) const;
    void applyReading(const QString& id, std::int64_t generation, const QString& app,
                      const QString& title, const QString& text);
    void appendEvidence(const QString& text);

    const vorodudov::Clock& clock_;
    vorodudov::DefaultsStore& store_;
    Workspace& workspace_;
    ScreenCapture* capture_;
    TextRecognizer* recognizer_;

    Completed completed_;
    std::optional<vorodudov::FocusRecord> current_;
    bool foreground_ = false;
    QString observedApp_;
    std::optional<vorodudov::Instant> previous_;
    std::optional<vorodudov::Instant> until_;
    vorodudov::Instant detailAt_;
    bool busy_ = false;
    bool detailEnabled_ = false;
    std::int64_t epoch_ = 0;
    bool awake_ = true;
};

}  // namespace tolvi
