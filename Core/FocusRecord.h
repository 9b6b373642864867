#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "Core/Instant.h"
#include "Core/Json.h"

namespace vorodudov {

// The reserved activity names and the labels shown for them. Earlier versions
// wrote Korean labels in place of the reserved names; they are still
// recognised here and never written.
class ActivityName {
public:
    ActivityName() = delete;

    // Time in which no application could be observed (sleep, a long gap).
    static const QString unobserved;
    // Time outside any application; recognised and labelled, never credited.
    static const QString outside;
    // Time spent in Tolvi itself.
    static const QString tolvi;

    static bool isUnobserved(const QString& name);
    static bool isTolvi(const QString& name);
    // The label shown for a name, looked up among the core texts at every call.
    static QString display(const QString& name);
};

// One stretch of the activity time line.
struct ActivitySpan {
    QString app;
    Instant start;
    Instant end;

    // A span is identified by where it starts.
    Instant id() const { return start; }
    bool operator==(const ActivitySpan&) const = default;

    json::Json toJson() const;
    // Throws json::DecodeError when a key is missing or a type is wrong.
    static ActivitySpan fromJson(const json::Json& value);
};

// A cleaned window title and how often it was seen.
struct TitleSighting {
    QString title;
    std::int64_t count = 0;

    bool operator==(const TitleSighting&) const = default;

    json::Json toJson() const;
    // Throws json::DecodeError when a key is missing or a type is wrong.
    static TitleSighting fromJson(const json::Json& value);
};

// What Tolvi remembers of one run of a focus phase: seconds per application,
// the order the applications came in, the window titles seen and the text
// read from the screen.
class FocusRecord {
public:
    // One entry of `ranked()`: an activity name and its seconds.
    struct Entry {
        QString key;
        double value = 0;
        bool operator==(const Entry&) const = default;
    };

    // A new record holds no time, no evidence, no titles and no time line.
    FocusRecord(QString id, Instant start);
    FocusRecord() = default;

    QString id;
    Instant start;
    QMap<QString, double> apps;
    QStringList evidence;
    // In order of first sighting; absent until the first title is counted.
    std::optional<QList<TitleSighting>> titles;
    // Written by earlier versions only.
    QString summary;
    // Oldest first; absent until the first credit.
    std::optional<QList<ActivitySpan>> flow;

    // A new title beyond this many different ones is not kept.
    static constexpr qsizetype kMaxTitles = 200;
    // A new application beyond this many is credited as time outside any
    // application kept: a desktop that names a new application on every
    // switch must not grow a record without end.
    static constexpr qsizetype kMaxApps = 100;

    // Credits the time from `from` to `to` to `app`; nothing when `to` is not later.
    void credit(const QString& app, Instant from, Instant to);
    // Counts the topic of a raw window title shown by `app`.
    void sight(const QString& title, const QString& app);

    // The sum of all seconds in `apps`.
    double total() const;
    // The end of the time line, or `start` plus `total()` without one.
    Instant end() const;
    // All entries of `apps`, most seconds first, equal seconds by name.
    QList<Entry> ranked() const;

    // The written notes, in the current interface language.
    // At most three topics, the most-seen first.
    QStringList topics() const;
    QString topicNote() const;
    QString observed() const;
    // The note shown for a record: the topics, else an earlier version's
    // summary without its machine-written lines, else the screen text.
    QString note() const;
    QString flowSummary() const;
    QString recap() const;

    bool operator==(const FocusRecord&) const = default;

    json::Json toJson() const;
    QByteArray encode() const { return json::dump(toJson()); }
    // Throws json::DecodeError when a required key is missing or a type is wrong.
    static FocusRecord fromJson(const json::Json& value);
    // Nothing when the data cannot be decoded.
    static std::optional<FocusRecord> decode(const QByteArray& data);

    // A JSON array of records.
    static json::Json toJson(const QList<FocusRecord>& records);
    static QByteArray encodeList(const QList<FocusRecord>& records);
    // The whole list or nothing: throws json::DecodeError on any damage.
    static QList<FocusRecord> listFromJson(const json::Json& value);
    // Record by record: every record that decodes is kept, in order.
    // `damaged` (when given) tells whether anything could not be read: a
    // record, the end of a cut-off array, or the data as a whole. With a
    // `limit`, only that many first records are read.
    static QList<FocusRecord> decodeList(const QByteArray& data, bool* damaged = nullptr,
                                         qsizetype limit = -1);
};

}  // namespace vorodudov
