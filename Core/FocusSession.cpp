#include "Core/FocusSession.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/AppLanguage.h"

namespace vorodudov {

namespace {

std::int64_t clampMinutes(std::int64_t minutes) {
    return std::clamp<std::int64_t>(minutes, 1, 120);
}

}  // namespace

std::optional<FocusPhase> FocusPhase::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("focus")) return FocusPhase(focus);
    if (raw == QLatin1String("short")) return FocusPhase(rest);
    return std::nullopt;
}

QString FocusPhase::rawValue() const {
    return value_ == focus ? QStringLiteral("focus") : QStringLiteral("short");
}

QString FocusPhase::label() const {
    return coreText(value_ == focus ? QStringLiteral("Focus") : QStringLiteral("Break"));
}

json::Json FocusPhase::toJson() const {
    return json::fromText(rawValue());
}

FocusPhase FocusPhase::fromJson(const json::Json& value) {
    return json::toText(value) == QLatin1String("focus") ? focus : rest;
}

json::Json FocusPlan::toJson() const {
    json::Json object = json::Json::object();
    object["focus"] = focus;
    object["short"] = rest;
    object["autoBreak"] = autoBreak;
    return object;
}

FocusPlan FocusPlan::fromJson(const json::Json& value) {
    FocusPlan plan;
    if (const auto* v = json::optional(value, "focus")) plan.focus = json::toInt64(*v);
    if (const auto* v = json::optional(value, "short")) plan.rest = json::toInt64(*v);
    if (const auto* v = json::optional(value, "autoBreak")) plan.autoBreak = json::toBool(*v);
    return plan;
}

FocusSession::FocusSession() : id(newID()) {}

QString FocusSession::newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::int64_t FocusSession::left(Instant at) const {
    if (!ends) return remaining;
    const double x = std::ceil(*ends - at);
    // Compared as doubles first: an end far away or long past never overflows.
    if (!(x > 0)) return std::min<std::int64_t>(duration, 0);
    if (x >= double(duration)) return duration;
    return std::min(duration, std::max<std::int64_t>(0, static_cast<std::int64_t>(x)));
}

void FocusSession::configure(FocusPhase newPhase, std::optional<std::int64_t> minutes) {
    phase = newPhase;
    const std::int64_t m = clampMinutes(minutes.value_or(plan().minutes(newPhase)));
    duration = remaining = m * 60;
    ends.reset();
    id = newID();
}

void FocusSession::start(Instant at) {
    if (running()) return;
    ends = at + double(remaining);
}

void FocusSession::pause(Instant at) {
    if (finish(at)) return;
    remaining = left(at);
    ends.reset();
}

bool FocusSession::finish(Instant at) {
    if (!ends || at < *ends) return false;
    const Instant endedAt = *ends;
    if (phase == FocusPhase::rest) {
        phase = FocusPhase::focus;
        duration = remaining = savedPlan ? clampMinutes(savedPlan->focus) * 60 : 1500;
        ends.reset();
        id = newID();
        return true;
    }
    if (completed < std::numeric_limits<std::int64_t>::max()) ++completed;
    phase = FocusPhase::rest;
    duration = remaining = savedPlan ? clampMinutes(savedPlan->rest) * 60 : 300;
    ends.reset();
    id = newID();
    if (savedPlan && savedPlan->autoBreak) {
        // The break counts from the moment focus ended, and may be over already.
        start(endedAt);
        finish(at);
    }
    return true;
}

void FocusSession::reset() {
    remaining = duration;
    ends.reset();
    id = newID();
}

json::Json FocusSession::toJson() const {
    json::Json object = json::Json::object();
    object["id"] = id.toStdString();
    object["phase"] = phase.toJson();
    object["duration"] = duration;
    object["remaining"] = remaining;
    if (ends) object["ends"] = json::fromInstant(*ends);
    object["completed"] = completed;
    object["loop"] = loop.toStdString();
    if (trackID) object["trackID"] = trackID->toStdString();
    object["volume"] = volume;
    object["shuffle"] = shuffle;
    if (savedPlan) object["savedPlan"] = savedPlan->toJson();
    return object;
}

FocusSession FocusSession::fromJson(const json::Json& value) {
    FocusSession session;
    session.id = json::toText(json::require(value, "id"));
    session.phase = FocusPhase::fromJson(json::require(value, "phase"));
    session.duration = json::toInt64(json::require(value, "duration"));
    session.remaining = json::toInt64(json::require(value, "remaining"));
    if (const auto* v = json::optional(value, "ends")) {
        session.ends = json::toInstant(*v);
    } else {
        session.ends.reset();
    }
    session.completed = json::toInt64(json::require(value, "completed"));
    session.loop = json::toText(json::require(value, "loop"));
    if (const auto* v = json::optional(value, "trackID")) {
        session.trackID = json::toText(*v);
    } else {
        session.trackID.reset();
    }
    session.volume = json::toDouble(json::require(value, "volume"));
    session.shuffle = json::toBool(json::require(value, "shuffle"));
    if (const auto* v = json::optional(value, "savedPlan")) {
        session.savedPlan = FocusPlan::fromJson(*v);
    }
    return session;
}

std::optional<FocusSession> FocusSession::decode(const QByteArray& data) {
    try {
        return fromJson(json::parse(data));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace vorodudov
