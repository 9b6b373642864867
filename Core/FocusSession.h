#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "Core/Instant.h"
#include "Core/Json.h"

namespace vorodudov {

// Focus or break. Stored as "focus" and "short".
class FocusPhase {
public:
    enum Case : std::uint8_t { focus, rest };

    constexpr FocusPhase(Case value = focus) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static QList<FocusPhase> allCases() { return {focus, rest}; }
    // Exactly "focus" or "short".
    static std::optional<FocusPhase> fromRawValue(const QString& raw);

    QString rawValue() const;
    // The display name in the current interface language, looked up at every call.
    QString label() const;

    // On reading, "focus" is focus and any other string a break.
    json::Json toJson() const;
    static FocusPhase fromJson(const json::Json& value);

private:
    Case value_;
};

// The user's plan: focus and break minutes and whether a break starts by itself.
struct FocusPlan {
    std::int64_t focus = 25;
    std::int64_t rest = 5;
    bool autoBreak = false;

    std::int64_t minutes(FocusPhase phase) const {
        return phase == FocusPhase::rest ? rest : focus;
    }
    bool operator==(const FocusPlan&) const = default;

    json::Json toJson() const;
    // Missing keys and nulls give the defaults; a wrong type throws.
    static FocusPlan fromJson(const json::Json& value);
};

// The whole timer state and the sound selection, one plain value. Operations
// that depend on time take it as an argument; the session reads no clock.
class FocusSession {
public:
    FocusSession();

    QString id;
    FocusPhase phase = FocusPhase::focus;
    std::int64_t duration = 1500;
    std::int64_t remaining = 1500;
    std::optional<Instant> ends;
    std::int64_t completed = 0;
    QString loop = QStringLiteral("waves");
    std::optional<QString> trackID = QStringLiteral("waves_1");
    double volume = 0.55;
    bool shuffle = false;
    // Private to the core library; everyone else goes through plan().
    std::optional<FocusPlan> savedPlan;

    bool running() const { return ends.has_value(); }
    FocusPhase nextPhase() const {
        return phase == FocusPhase::focus ? FocusPhase::rest : FocusPhase::focus;
    }
    FocusPlan plan() const { return savedPlan.value_or(FocusPlan()); }
    void setPlan(const FocusPlan& plan) { savedPlan = plan; }

    // Whole seconds left at `at`; a started second counts as a whole one.
    std::int64_t left(Instant at) const;
    void configure(FocusPhase phase, std::optional<std::int64_t> minutes = std::nullopt);
    void start(Instant at);
    void pause(Instant at);
    // True when a phase ended in this call.
    bool finish(Instant at);
    void reset();

    bool operator==(const FocusSession&) const = default;

    json::Json toJson() const;
    QByteArray encode() const { return json::dump(toJson()); }
    // Throws json::DecodeError when a required key is missing or a type is wrong.
    static FocusSession fromJson(const json::Json& value);
    // Nothing when the data cannot be decoded.
    static std::optional<FocusSession> decode(const QByteArray& data);

    // A new identifier: a random UUID in upper-case text.
    static QString newID();
};

}  // namespace vorodudov
