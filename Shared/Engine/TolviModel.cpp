#include "Shared/Engine/TolviModel.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "Core/DefaultsStore.h"
#include "Core/MusicLibrary.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AppBundle.h"

using namespace vorodudov;

namespace tolvi {

static_assert(TolviModel::kRecordLimit == keys::recordsKept,
              "the store reads as many records as the model keeps");

TolviModel::TolviModel(const Services& services, QObject* parent)
    : QObject(parent), services_(services), clock_(*services.clock), store_(*services.store) {
    // Every text, here and in the core, speaks the language stored with the model.
    languageDefaultsBefore_ = AppLanguage::bindDefaults(&store_);
    now_ = clock_.now();
    // Connected first, so the narrow signals go out before anyone sees the broad ones.
    connect(this, &TolviModel::sessionChanged, this, &TolviModel::sendNarrowSignals);
    connect(this, &TolviModel::nowChanged, this, &TolviModel::sendNarrowSignals);

    recordingEnabled_ = setting(keys::recording).value();
    detailsEnabled_ = setting(keys::details).value();
    notificationsEnabled_ = setting(keys::notifications).value();
    completionSound_ = setting(keys::completionSound).value();
    breakMusic_ = setting(keys::breakMusic).value();
    repeatOne_ = setting(keys::repeatOne).value();

    makeCompletionNotifications();

    makeActivityRecorder();

    language_ = AppLanguage::current();
    music_ = makeMusicLibrary();

    if (const auto data = store_.data(keys::session.key())) {
        session_ = FocusSession::decode(*data).value_or(FocusSession());
    }

    loadCatalog();

    // The history is decoded off the main thread; the cut-short record is
    // folded into it and the record of a phase that goes on handed to the
    // recorder once it has arrived (waitForRecords).
    loadRecords();

    // A phase that ended while Tolvi was not running moves on quietly.
    session_.finish(now_);

    // A stored sound choice that this catalog does not know is repaired before anything plays.
    normalizeSelection();

    connectRecordHandOver();

    configureRemoteCommands();

    clockTimer_.setInterval(500);
    clockTimer_.setTimerType(Qt::CoarseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, &TolviModel::tick);
    if (services_.runClock) clockTimer_.start();

    persist();
    lastObserved_ = observed();
    sessionAtStart_ = session_;
    recordingAtStart_ = recordingEnabled_;
    // A store that another program held at launch is read once it frees.
    connect(&store_, &DefaultsStore::loadedLate, this, &TolviModel::mergeLateStore);
}

TolviModel::~TolviModel() {
    if (recordDecoder_.joinable()) recordDecoder_.join();
    if (AppLanguage::defaults() == &store_) AppLanguage::bindDefaults(languageDefaultsBefore_);
}

MusicLibrary* TolviModel::makeMusicLibrary() {
    QMap<QString, MusicAsset> manifest;
    if (const auto path = asset(QStringLiteral("music_manifest.json"), QString())) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            manifest = MusicAsset::decodeManifest(file.readAll()).value_or(manifest);
        }
    }
    std::optional<QUrl> base;
    if (!services_.musicBaseAddress.isEmpty()) {
        const QUrl url(services_.musicBaseAddress, QUrl::StrictMode);
        if (url.isValid()) base = url;
    }
    const QString folder =
        services_.musicFolder.isEmpty() ? MusicLibrary::defaultDirectory() : services_.musicFolder;
    const auto rule = services_.loopbackMusicBaseForTests
                          ? MusicLibrary::AddressRule::httpsOrLoopbackHttp
                          : MusicLibrary::AddressRule::httpsOnly;
    return new MusicLibrary(manifest, base, folder, services_.network, rule, this);
}

Http* TolviModel::network() const {
    return music_->network();
}

// ---- storage ----

namespace {

// The list's stored form, made where and when it is written.
DefaultsStore::Encoder encoderOf(const QList<FocusRecord>& records) {
    return [records] { return FocusRecord::encodeList(records); };
}

// A finished record takes its namesake's place, or goes to the front.
void place(QList<FocusRecord>& list, const FocusRecord& record) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const FocusRecord& r) { return r.id == record.id; });
    if (it != list.end()) {
        *it = record;
    } else {
        list.prepend(record);
    }
}

// A cut-short record replaces its namesake only when it holds more time.
void foldIn(QList<FocusRecord>& list, const FocusRecord& record) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const FocusRecord& r) { return r.id == record.id; });
    if (it == list.end()) {
        list.prepend(record);
    } else if (record.total() > it->total()) {
        *it = record;
    }
}

std::optional<FocusRecord> decodeRecord(const DefaultsStore::Value& value) {
    if (value.kind != DefaultsStore::Kind::Data) return std::nullopt;
    return FocusRecord::decode(value.value.toByteArray());
}

}  // namespace

void TolviModel::keepUnreadable(const SettingKey<QByteArray>& under,
                                const DefaultsStore::Value& value) {
    QString key = under.key();
    for (int n = 2; store_.contains(key) && store_.value(key) != value; ++n) {
        key = under.key() + QLatin1Char('.') + QString::number(n);
    }
    store_.setValue(key, value);
}

void TolviModel::loadRecords() {
    storedRecords_ = store_.value(keys::records.key());
    decodedDamaged_ = true;
    if (storedRecords_ && storedRecords_->kind == DefaultsStore::Kind::Data) {
        // Only what the model keeps is decoded: the first 100.
        recordDecoder_ = std::thread([this, data = storedRecords_->value.toByteArray()] {
            decodedRecords_ = FocusRecord::decodeList(data, &decodedDamaged_, kRecordLimit);
            QMetaObject::invokeMethod(this, &TolviModel::waitForRecords, Qt::QueuedConnection);
        });
    } else {
        QMetaObject::invokeMethod(this, &TolviModel::waitForRecords, Qt::QueuedConnection);
    }
}

void TolviModel::waitForRecords() {
    if (recordsLoaded_) return;
    if (recordDecoder_.joinable()) recordDecoder_.join();
    recordsLoaded_ = true;
    if (const auto stored = std::exchange(storedRecords_, std::nullopt)) {
        records_ = std::exchange(decodedRecords_, {});
        if (!decodedDamaged_) {
            // Kept decoded here; the store need not hold the text as well.
            store_.holdEncoded(keys::records.key(), encoderOf(records_));
            recordsDirty_ = false;
        } else {
            // Whatever could not be read, of whatever kind, is kept before
            // anything overwrites the history; what did decode is stored again.
            keepUnreadable(keys::recordsUnreadable, *stored);
        }
    }
    foldInActiveRecord();
    // The record of a focus phase that was running or paused goes on.
    handInStoredRecord();
    syncActivity();
    persistRecords();
    emit recordsChanged();
}

void TolviModel::foldInActiveRecord() {
    const auto stored = store_.value(keys::activeRecord.key());
    if (!stored) return;
    const auto record = decodeRecord(*stored);
    if (!record) {
        // The key stays, but the next phase writes over it: keep a copy.
        keepUnreadable(keys::activeRecordUnreadable, *stored);
        return;
    }
    foldIn(records_, *record);
    // The running record is dropped only once the list that holds it is stored.
    recordsDirty_ = true;
    persistRecords();
    setting(keys::activeRecord).remove();
}

void TolviModel::persist() {
    setting(keys::recording).set(recordingEnabled_);
    setting(keys::session).set(session_.encode());
    persistRecords();
}

void TolviModel::persistRecords() {
    // Nothing is written over the stored history before it has been read.
    if (!recordsLoaded_ || !recordsDirty_) return;
    // Encoded and written by the store's writer thread, after every write
    // made before this one and before every write made after it.
    store_.setEncoded(keys::records.key(), encoderOf(records_));
    recordsDirty_ = false;
}

void TolviModel::handOver(const FocusRecord& record) {
    waitForRecords();
    QList<FocusRecord> list = records_;
    place(list, record);
    if (list.size() > kRecordLimit) list.erase(list.begin() + kRecordLimit, list.end());
    setRecords(list);
    persist();
}

void TolviModel::mergeLateStore(const DefaultsStore::Overwritten& overwritten) {
    waitForRecords();
    // What the file held: under a key this run wrote, what it had before;
    // under any other key, what the store holds now.
    const auto onFile = [&](const QString& key) -> std::optional<DefaultsStore::Value> {
        const auto it = overwritten.constFind(key);
        return it != overwritten.cend() ? *it : store_.value(key);
    };

    // The history: the file's, with this run's finished records over it.
    QList<FocusRecord> merged;
    if (const auto stored = onFile(keys::records.key())) {
        bool damaged = true;
        if (stored->kind == DefaultsStore::Kind::Data) {
            merged = FocusRecord::decodeList(stored->value.toByteArray(), &damaged);
        }
        if (damaged) keepUnreadable(keys::recordsUnreadable, *stored);
    }
    // The running record of the run before, cut short, and then this run's
    // finished records, newer than both.
    bool dropActive = false;
    if (const auto stored = onFile(keys::activeRecord.key())) {
        const auto& running = activityRecorder_->current();
        if (const auto record = decodeRecord(*stored)) {
            if (!running || running->id != record->id) foldIn(merged, *record);
            // Under a key this run did not write, it is the file's to drop.
            dropActive = !overwritten.contains(keys::activeRecord.key());
        } else {
            keepUnreadable(keys::activeRecordUnreadable, *stored);
        }
    }
    for (auto it = records_.crbegin(); it != records_.crend(); ++it) place(merged, *it);
    if (merged.size() > kRecordLimit) merged.erase(merged.begin() + kRecordLimit, merged.end());
    setRecords(merged);

    // The timer and the recording switch, when the user has not touched them.
    if (session_ == sessionAtStart_) {
        if (const auto stored = onFile(keys::session.key());
            stored && stored->kind == DefaultsStore::Kind::Data) {
            if (auto session = FocusSession::decode(stored->value.toByteArray())) {
                session->finish(clock_.now());
                setSession(*session);
                normalizeSelection();
            }
        }
    }
    if (recordingEnabled_ == recordingAtStart_) {
        const auto stored = onFile(keys::recording.key());
        setRecordingEnabled(stored && stored->kind == DefaultsStore::Kind::Boolean
                                ? stored->value.toBool()
                                : keys::recording.fallback);
    }
    // The other settings are written only when the user changes them: the
    // store holds the file's value unless the user chose this run.
    setDetailsEnabled(setting(keys::details).value());
    if (const bool breakMusic = setting(keys::breakMusic).value(); breakMusic != breakMusic_)
        setBreakMusic(breakMusic);
    if (const bool repeat = setting(keys::repeatOne).value(); repeat != repeatOne_)
        setRepeatOne(repeat);
    if (const bool sound = setting(keys::completionSound).value(); sound != completionSound_)
        setCompletionSound(sound);
    if (const bool on = setting(keys::notifications).value(); on != notificationsEnabled_) {
        assign(notificationsEnabled_, on, &TolviModel::notificationsEnabledChanged);
        scheduleNotification();
    }
    setLanguage(AppLanguage::current());

    if (!activityRecorder_->current()) handInStoredRecord();
    syncActivity();
    recordsDirty_ = true;
    persist();
    if (dropActive) setting(keys::activeRecord).remove();
}

void TolviModel::setRecords(const QList<FocusRecord>& records) {
    records_ = records;
    recordsDirty_ = true;
    emit recordsChanged();
}

// ---- narrow change signals ----

TolviModel::Observed TolviModel::observed() const {
    Observed o;
    o.timeLeft = std::max<std::int64_t>(0, session_.left(now_));
    o.phase = session_.phase;
    o.running = session_.running();
    o.plan = session_.plan();
    o.loop = session_.loop;
    o.trackID = session_.trackID;
    o.volume = session_.volume;
    o.focusing = focusing();
    return o;
}

void TolviModel::sendNarrowSignals() {
    const Observed now = observed();
    const Observed before = std::exchange(lastObserved_, now);
    if (now.timeLeft != before.timeLeft) emit timeTextChanged();
    if (now.phase != before.phase) emit phaseChanged();
    if (now.running != before.running) emit runningChanged();
    if (now.plan != before.plan) emit planChanged();
    if (now.loop != before.loop || now.trackID != before.trackID) emit soundSelectionChanged();
    if (now.volume != before.volume) emit volumeChanged();
    if (now.focusing != before.focusing) emit focusingChanged();
}

// ---- setters ----

void TolviModel::setSession(const FocusSession& session) {
    session_ = session;
    emit sessionChanged();
}

void TolviModel::setNotice(const QString& notice) {
    assign(notice_, notice, &TolviModel::noticeChanged);
}
void TolviModel::setShowLibrary(bool value) {
    assign(showLibrary_, value, &TolviModel::showLibraryChanged);
}
void TolviModel::setDialEditing(bool value) {
    assign(dialEditing_, value, &TolviModel::dialEditingChanged);
}
void TolviModel::stopClock() {
    clockTimer_.stop();
}

void TolviModel::setRecordingEnabled(bool value) {
    assign(recordingEnabled_, value, &TolviModel::recordingEnabledChanged);
}
void TolviModel::setDetailsEnabled(bool value) {
    assign(detailsEnabled_, value, &TolviModel::detailsEnabledChanged);
}

void TolviModel::setBreakMusic(bool value) {
    assign(breakMusic_, value, &TolviModel::breakMusicChanged);
    setting(keys::breakMusic).set(value);
}

void TolviModel::setLanguage(AppLanguage language) {
    if (language_ == language) return;
    // Stored first, so whoever follows the change reads the new language.
    setting(keys::language).set(language.rawValue());
    language_ = language;
    emit languageChanged();
    loadCatalog();
    setNotice(QString());
    assign(notificationStatus_, QString(), &TolviModel::notificationStatusChanged);
    updateNowPlaying();
    // The pending notification's texts are taken when it is built.
    if (session_.running()) scheduleNotification();
}

// ---- resources ----

std::optional<QString> TolviModel::asset(const QString& name, const QString& folder) {
    QStringList parts{QStringLiteral("assets")};
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) parts << part;
    QStringList components = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty()) return std::nullopt;
    const QString resource = components.takeLast();
    parts << components;
    // Only names inside the bundle: no step up and out of it.
    for (const QString& part : std::as_const(parts)) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) return std::nullopt;
    }
    if (resource == QLatin1String("..") || resource == QLatin1String(".")) return std::nullopt;
    const QString path = AppBundle::root() + QLatin1Char('/') + parts.join(QLatin1Char('/')) +
                         QLatin1Char('/') + resource;
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

}  // namespace tolvi
