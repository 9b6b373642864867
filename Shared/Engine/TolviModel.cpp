#include "Shared/Engine/TolviModel.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <algorithm>
#include <cmath>

#include "Core/DefaultsStore.h"
#include "Core/MusicLibrary.h"
#include "Shared/Engine/AppBundle.h"

using namespace vorodudov;

namespace tolvi {

namespace {

const QString kSession = QStringLiteral("native.session");
const QString kRecords = QStringLiteral("native.records");
const QString kRecordsUnreadable = QStringLiteral("native.records.unreadable");
const QString kActiveRecord = QStringLiteral("native.activeRecord");
const QString kRecording = QStringLiteral("native.recording");
const QString kDetails = QStringLiteral("native.details");
const QString kNotifications = QStringLiteral("native.notifications");
const QString kCompletionSound = QStringLiteral("native.completionSound");
const QString kBreakMusic = QStringLiteral("native.breakMusic");
const QString kRepeatOne = QStringLiteral("native.repeatOne");

// A flag that defaults to on: only a stored Boolean can turn it off.
bool flagDefaultingOn(const DefaultsStore& store, const QString& key) {
    if (store.kind(key) != DefaultsStore::Kind::Boolean) return true;
    return store.boolean(key).value_or(true);
}

}  // namespace

TolviModel::TolviModel(const Services& services, QObject* parent)
    : QObject(parent), services_(services), clock_(*services.clock), store_(*services.store) {
    now_ = clock_.now();

    recordingEnabled_ = flagDefaultingOn(store_, kRecording);
    detailsEnabled_ = store_.boolean(kDetails).value_or(false);
    notificationsEnabled_ = flagDefaultingOn(store_, kNotifications);
    completionSound_ = flagDefaultingOn(store_, kCompletionSound);
    breakMusic_ = flagDefaultingOn(store_, kBreakMusic);
    repeatOne_ = store_.boolean(kRepeatOne).value_or(false);

    makeCompletionNotifications();

    makeActivityRecorder();

    language_ = AppLanguage::current();
    music_ = makeMusicLibrary();

    if (const auto data = store_.data(kSession)) {
        session_ = FocusSession::decode(*data).value_or(FocusSession());
    }

    loadCatalog();

    loadRecords();
    foldInActiveRecord();

    // A phase that ended while Tolvi was not running moves on quietly.
    session_.finish(now_);

    // The record of a focus phase that was running or paused goes on.
    handInStoredRecord();

    // A stored sound choice that this catalog does not know is repaired before anything plays.
    normalizeSelection();

    connectRecordHandOver();

    configureRemoteCommands();

    clockTimer_.setInterval(500);
    clockTimer_.setTimerType(Qt::CoarseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, &TolviModel::tick);
    if (services_.runClock) clockTimer_.start();

    syncActivity();
    persist();
}

TolviModel::~TolviModel() = default;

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
    QNetworkAccessManager* network = services_.network;
    if (!network) network = new QNetworkAccessManager(this);
    const auto rule = services_.loopbackMusicBaseForTests
                          ? MusicLibrary::AddressRule::httpsOrLoopbackHttp
                          : MusicLibrary::AddressRule::httpsOnly;
    return new MusicLibrary(manifest, base, folder, network, rule, this);
}

// ---- storage ----

void TolviModel::loadRecords() {
    const auto data = store_.data(kRecords);
    if (!data) return;
    bool damaged = false;
    records_ = FocusRecord::decodeList(*data, &damaged);
    if (!damaged) return;
    // Keep what could not be read before anything overwrites the history; an
    // earlier copy is never replaced.
    QString key = kRecordsUnreadable;
    for (int n = 2; store_.contains(key) && store_.data(key) != *data; ++n) {
        key = kRecordsUnreadable + QLatin1Char('.') + QString::number(n);
    }
    store_.setData(key, *data);
}

void TolviModel::foldInActiveRecord() {
    const auto data = store_.data(kActiveRecord);
    if (!data) return;
    const auto record = FocusRecord::decode(*data);
    if (!record) return;  // the key stays for a later version to read
    const auto it = std::find_if(records_.begin(), records_.end(),
                                 [&](const FocusRecord& r) { return r.id == record->id; });
    if (it == records_.end()) {
        records_.prepend(*record);
    } else if (record->total() > it->total()) {
        *it = *record;
    }
    // The running record is dropped only once the list that holds it is stored.
    recordsDirty_ = true;
    persistRecords();
    store_.remove(kActiveRecord);
}

void TolviModel::persist() {
    store_.setBoolean(kRecording, recordingEnabled_);
    store_.setData(kSession, session_.encode());
    persistRecords();
}

void TolviModel::persistRecords() {
    if (recordsDirty_) {
        recordsData_ = FocusRecord::encodeList(records_);
        recordsDirty_ = false;
    }
    store_.setData(kRecords, recordsData_);
}

void TolviModel::handOver(const FocusRecord& record) {
    QList<FocusRecord> list = records_;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const FocusRecord& r) { return r.id == record.id; });
    if (it != list.end()) {
        *it = record;
    } else {
        list.prepend(record);
    }
    if (list.size() > kRecordLimit) list.erase(list.begin() + kRecordLimit, list.end());
    setRecords(list);
    persist();
}

void TolviModel::setRecords(const QList<FocusRecord>& records) {
    records_ = records;
    recordsDirty_ = true;
    emit recordsChanged();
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
void TolviModel::setRecordingEnabled(bool value) {
    assign(recordingEnabled_, value, &TolviModel::recordingEnabledChanged);
}
void TolviModel::setDetailsEnabled(bool value) {
    assign(detailsEnabled_, value, &TolviModel::detailsEnabledChanged);
}

void TolviModel::setBreakMusic(bool value) {
    assign(breakMusic_, value, &TolviModel::breakMusicChanged);
    store_.setBoolean(kBreakMusic, value);
}

void TolviModel::setLanguage(AppLanguage language) {
    if (!assign(language_, language, &TolviModel::languageChanged)) return;
    AppLanguage::defaults().setText(AppLanguage::key, language.rawValue());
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
