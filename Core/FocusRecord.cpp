#include "Core/FocusRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Core/WindowTitle.h"

namespace vorodudov {

// ---- Reserved names ----

namespace {

// Earlier versions stored Korean labels in place of the reserved names.
const QString kLegacyUnobservedPhrase = QStringLiteral("확인할 수 없는");
const QString kLegacyOutsideLabel = QStringLiteral("앱 밖 · 확인할 수 없는 시간");
const QString kLegacyTolviName = QStringLiteral("톨비");

}  // namespace

const QString ActivityName::unobserved = QStringLiteral("tolvi.unobserved");
const QString ActivityName::outside = QStringLiteral("tolvi.outside");
const QString ActivityName::tolvi = QStringLiteral("tolvi.app");

bool ActivityName::isUnobserved(const QString& name) {
    return name == unobserved || name == outside || name.contains(kLegacyUnobservedPhrase);
}

bool ActivityName::isTolvi(const QString& name) {
    return name == tolvi || name == kLegacyTolviName;
}

QString ActivityName::display(const QString& name) {
    if (name == outside || name == kLegacyOutsideLabel)
        return coreText(QStringLiteral("Outside Tolvi"));
    if (isUnobserved(name)) return coreText(QStringLiteral("Unobserved time"));
    if (isTolvi(name)) return coreText(QStringLiteral("Tolvi"));
    return name;
}

// ---- Spans and sightings ----

json::Json ActivitySpan::toJson() const {
    json::Json object = json::Json::object();
    object["app"] = app.toStdString();
    object["start"] = json::fromInstant(start);
    object["end"] = json::fromInstant(end);
    return object;
}

ActivitySpan ActivitySpan::fromJson(const json::Json& value) {
    ActivitySpan span;
    span.app = json::toText(json::require(value, "app"));
    span.start = json::toInstant(json::require(value, "start"));
    span.end = json::toInstant(json::require(value, "end"));
    return span;
}

json::Json TitleSighting::toJson() const {
    json::Json object = json::Json::object();
    object["title"] = title.toStdString();
    object["count"] = count;
    return object;
}

TitleSighting TitleSighting::fromJson(const json::Json& value) {
    TitleSighting sighting;
    sighting.title = json::toText(json::require(value, "title"));
    sighting.count = json::toInt64(json::require(value, "count"));
    return sighting;
}

// ---- Crediting and counting ----

FocusRecord::FocusRecord(QString id, Instant start) : id(std::move(id)), start(start) {}

namespace {

// Names and titles are kept in one Unicode form, so one name that reaches
// Tolvi in two forms counts once. Costs nothing for text already in it.
QString composed(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

}  // namespace

void FocusRecord::credit(const QString& rawApp, Instant from, Instant to) {
    if (!(to > from)) return;
    QString app = composed(rawApp);
    if (apps.size() >= kMaxApps && !apps.contains(app) && !ActivityName::isTolvi(app) &&
        !ActivityName::isUnobserved(app)) {
        app = ActivityName::outside;
    }
    const double seconds = to - from;
    apps[app] += seconds;
    if (!flow) flow.emplace();
    if (!flow->isEmpty()) {
        ActivitySpan& last = flow->last();
        if (last.app == app && last.end == from) {
            last.end = to;
            return;
        }
    }
    flow->append(ActivitySpan{app, from, to});
}

void FocusRecord::sight(const QString& title, const QString& rawApp) {
    const QString app = composed(rawApp);
    if (ActivityName::isTolvi(app) || ActivityName::isUnobserved(app)) return;
    const std::optional<QString> topic = WindowTitle::topic(composed(title), app);
    if (!topic) return;
    if (titles) {
        for (TitleSighting& sighting : *titles) {
            if (sighting.title == *topic) {
                // Stored counts are taken as they are; never overflow on one.
                if (sighting.count < std::numeric_limits<std::int64_t>::max()) ++sighting.count;
                return;
            }
        }
        if (titles->size() >= kMaxTitles) return;
    } else {
        titles.emplace();
    }
    titles->append(TitleSighting{*topic, 1});
}

// ---- Totals ----

double FocusRecord::total() const {
    double sum = 0;
    for (double seconds : apps) sum += seconds;
    return sum;
}

Instant FocusRecord::end() const {
    if (flow && !flow->isEmpty()) return flow->last().end;
    return start + total();
}

QList<FocusRecord::Entry> FocusRecord::ranked() const {
    QList<Entry> entries;
    entries.reserve(apps.size());
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        entries.append(Entry{it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value) return a.value > b.value;
        return canonicalLess(a.key, b.key);
    });
    return entries;
}

// ---- Notes ----

namespace {

QString quoted(const QString& text) {
    return QStringLiteral("‘") + text + QStringLiteral("’");
}

// Lines that earlier versions wrote into a summary by machine; a note drops them.
bool isMachineLine(const QString& line) {
    return line.startsWith(QStringLiteral("활동 순서 · ")) ||
           line.endsWith(QStringLiteral("로 가장 길었어요.")) ||
           line == QStringLiteral("관찰 근거가 부족해 작업 내용을 확인할 수 없어요.") ||
           line == QStringLiteral("이전에 저장한 집중 기록이에요.") ||
           (line.startsWith(QStringLiteral("화면에서 ‘")) &&
            line.contains(QStringLiteral("’ 내용을 관찰했어요.")));
}

}  // namespace

QStringList FocusRecord::topics() const {
    if (!titles || titles->isEmpty()) return {};
    const QList<TitleSighting>& seen = *titles;
    qsizetype top = 0;
    for (qsizetype i = 1; i < seen.size(); ++i) {
        if (seen[i].count > seen[top].count) top = i;
    }
    const std::int64_t threshold = seen[top].count > 9 ? seen[top].count / 5 : 2;
    QList<qsizetype> others;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (i != top && seen[i].count >= threshold) others.append(i);
    }
    std::stable_sort(others.begin(), others.end(),
                     [&](qsizetype a, qsizetype b) { return seen[a].count > seen[b].count; });
    if (others.size() > 2) others.resize(2);
    // The picked ones follow in the order they were first seen.
    std::sort(others.begin(), others.end());
    QStringList result{seen[top].title};
    for (qsizetype i : others) result.append(seen[i].title);
    return result;
}

QString FocusRecord::topicNote() const {
    const QStringList all = topics();
    if (all.isEmpty()) return {};
    const QString first = fill(coreText(QStringLiteral("Worked on ‘%@’.")), {all.first()});
    if (all.size() == 1) return first;
    QStringList rest;
    for (qsizetype i = 1; i < all.size(); ++i) rest.append(quoted(all[i]));
    const QString list = conjunctionList(rest, AppLanguage::current().locale());
    return first + QLatin1Char(' ') + fill(coreText(QStringLiteral("Also on screen: %@.")), {list});
}

QString FocusRecord::observed() const {
    if (evidence.isEmpty()) return {};
    const QString a = leadingCharacters(evidence.first(), 70);
    const QString b = leadingCharacters(evidence.last(), 70);
    if (a == b) return fill(coreText(QStringLiteral("The screen showed ‘%@’.")), {a});
    return fill(coreText(QStringLiteral("The screen showed ‘%@’, then ‘%@’.")), {a, b});
}

QString FocusRecord::note() const {
    if (QString text = topicNote(); !text.isEmpty()) return text;
    QStringList kept;
    for (const QString& line : summary.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!isMachineLine(line)) kept.append(line);
    }
    if (!kept.isEmpty()) return kept.join(QLatin1Char('\n'));
    return observed();
}

QString FocusRecord::flowSummary() const {
    QStringList names;
    if (flow) {
        for (const ActivitySpan& span : *flow) {
            if (!ActivityName::isUnobserved(span.app))
                names.append(ActivityName::display(span.app));
        }
    }
    if (names.isEmpty()) return {};
    const QString arrow = QStringLiteral(" → ");
    QString order;
    if (names.size() >= 5) {
        order = names[0] + arrow + names[1] + QStringLiteral(" → … → ") + names[names.size() - 2] +
                arrow + names[names.size() - 1];
    } else {
        order = names.join(arrow);
    }
    return fill(coreText(QStringLiteral("Activity order · %@")), {order});
}

QString FocusRecord::recap() const {
    QStringList lines;
    if (QString order = flowSummary(); !order.isEmpty()) lines.append(order);
    for (const Entry& entry : ranked()) {
        if (ActivityName::isUnobserved(entry.key)) continue;
        // Whole seconds, the fraction dropped; stored values are finite but may be huge.
        const std::int64_t seconds = json::saturatingInt64(std::trunc(entry.value));
        const QString duration =
            durationText(seconds, seconds < 60 ? DurationUnits::seconds : DurationUnits::minutes,
                         UnitWidth::wide, AppLanguage::current().locale());
        lines.append(fill(coreText(QStringLiteral("Most time went to %@, %@.")),
                          {ActivityName::display(entry.key), duration}));
        break;
    }
    if (QString text = note(); !text.isEmpty()) lines.append(text);
    if (lines.isEmpty()) {
        return coreText(
            QStringLiteral("Not enough was observed to tell what this session was about."));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- JSON ----

json::Json FocusRecord::toJson() const {
    json::Json object = json::Json::object();
    object["id"] = id.toStdString();
    object["start"] = json::fromInstant(start);
    json::Json seconds = json::Json::object();
    // The map's keys are distinct: each is added without a search.
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        json::appendMember(seconds, it.key().toStdString(), it.value());
    object["apps"] = std::move(seconds);
    json::Json lines = json::Json::array();
    for (const QString& line : evidence) lines.push_back(line.toStdString());
    object["evidence"] = std::move(lines);
    if (titles) {
        json::Json list = json::Json::array();
        for (const TitleSighting& sighting : *titles) list.push_back(sighting.toJson());
        object["titles"] = std::move(list);
    }
    object["summary"] = summary.toStdString();
    if (flow) {
        json::Json list = json::Json::array();
        for (const ActivitySpan& span : *flow) list.push_back(span.toJson());
        object["flow"] = std::move(list);
    }
    return object;
}

namespace {

const json::Json& requireArray(const json::Json& value) {
    if (!value.is_array()) throw json::DecodeError("expected an array");
    return value;
}

}  // namespace

FocusRecord FocusRecord::fromJson(const json::Json& value) {
    FocusRecord record(json::toText(json::require(value, "id")),
                       json::toInstant(json::require(value, "start")));
    const json::Json& seconds = json::require(value, "apps");
    json::requireObject(seconds);
    for (auto it = seconds.begin(); it != seconds.end(); ++it) {
        const std::string& name = it.key();
        // Written in key order, so the end is the right place as a rule.
        record.apps.insert(record.apps.cend(),
                           QString::fromUtf8(name.data(), qsizetype(name.size())),
                           json::toDouble(it.value()));
    }
    for (const json::Json& line : requireArray(json::require(value, "evidence"))) {
        record.evidence.append(json::toText(line));
    }
    if (const json::Json* list = json::optional(value, "titles")) {
        record.titles.emplace();
        for (const json::Json& item : requireArray(*list)) {
            record.titles->append(TitleSighting::fromJson(item));
        }
    }
    record.summary = json::toText(json::require(value, "summary"));
    if (const json::Json* list = json::optional(value, "flow")) {
        record.flow.emplace();
        for (const json::Json& item : requireArray(*list))
            record.flow->append(ActivitySpan::fromJson(item));
    }
    return record;
}

std::optional<FocusRecord> FocusRecord::decode(const QByteArray& data) {
    try {
        return fromJson(json::parse(data));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

json::Json FocusRecord::toJson(const QList<FocusRecord>& records) {
    json::Json list = json::Json::array();
    for (const FocusRecord& record : records) list.push_back(record.toJson());
    return list;
}

QByteArray FocusRecord::encodeList(const QList<FocusRecord>& records) {
    // Record by record, so only one record's tree exists at a time; the text
    // is the same as the whole array's.
    QByteArray out;
    out.append('[');
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(records[i].encode());
    }
    out.append(']');
    return out;
}

QList<FocusRecord> FocusRecord::listFromJson(const json::Json& value) {
    QList<FocusRecord> records;
    for (const json::Json& item : requireArray(value)) records.append(fromJson(item));
    return records;
}

QList<FocusRecord> FocusRecord::decodeList(const QByteArray& data, bool* damaged, qsizetype limit) {
    // Element by element: one damaged record, or an array cut off in the
    // middle, costs only what it touches, and only one record's tree exists
    // at a time.
    QList<FocusRecord> records;
    QList<std::string_view> elements;
    bool lost =
        !json::splitArray(std::string_view(data.constData(), size_t(data.size())), elements);
    if (limit >= 0 && elements.size() > limit) elements.resize(limit);
    records.reserve(elements.size());
    for (std::string_view element : elements) {
        try {
            records.append(fromJson(json::parse(element)));
        } catch (const json::DecodeError&) {
            lost = true;
        }
    }
    if (damaged) *damaged = lost;
    return records;
}

}  // namespace vorodudov
