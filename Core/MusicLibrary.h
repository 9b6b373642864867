#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>

#include "Core/Http.h"
#include "Core/LoopTrack.h"
#include "Core/MusicAsset.h"
#include "Core/SoundGroup.h"

namespace vorodudov {

class MusicTransfer;

// The content-addressed music store: the validated manifest, the base address of
// the remote store, the local folder and the set of manifest paths present there.
// Every file is named by its digest and extension, never by a manifest path.
// Lives on the main thread.
class MusicLibrary : public QObject {
    Q_OBJECT

public:
    // The store's own errors.
    class Failure {
    public:
        enum Case : std::uint8_t { unavailable, invalidResponse, damagedFile };

        constexpr Failure(Case value = unavailable) : value_(value) {}
        constexpr operator Case() const { return value_; }

        // The user text, in the current interface language at every call.
        QString description() const;
        // The English text, which is also the text key.
        QString key() const;

    private:
        Case value_;
    };

    // What a failed operation reports: one of the store's failures, a
    // cancellation, or the network's or the file system's own error.
    struct Error {
        enum class Kind : std::uint8_t { failure, cancelled, network, fileSystem };

        Kind kind = Kind::failure;
        Failure failure;  // for Kind::failure
        int code = 0;     // the transport's error code (HttpReply::error()) for Kind::network
        QString detail;   // the system's text for network and file-system errors

        static Error store(Failure failure) { return {Kind::failure, failure, 0, {}}; }
        static Error cancelled();
        static Error network(int code, QString detail) {
            return {Kind::network, {}, code, std::move(detail)};
        }
        static Error fileSystem(QString detail) {
            return {Kind::fileSystem, {}, 0, std::move(detail)};
        }

        bool isCancelled() const { return kind == Kind::cancelled; }
        bool is(Failure::Case c) const { return kind == Kind::failure && failure == c; }
        // The text to show: the failure's user text, else the system's.
        QString description() const;
        bool operator==(const Error& other) const;
    };

    // Which base addresses are taken. Only https with a host, except that tests
    // may also allow plain http to a loopback host (127.0.0.1, ::1, localhost).
    enum class AddressRule : std::uint8_t { httpsOnly, httpsOrLoopbackHttp };

    using Completion = std::function<void(std::optional<Error>)>;

    // Validates the manifest and the address and scans `directory` once; never fails.
    // `network` is used for downloads and must outlive the store; without
    // one the store is unavailable for downloads.
    MusicLibrary(const QMap<QString, MusicAsset>& manifest, const std::optional<QUrl>& baseURL,
                 const QString& directory, Http* network,
                 AddressRule rule = AddressRule::httpsOnly, QObject* parent = nullptr);
    ~MusicLibrary() override;

    // The local music folder: "Tolvi/Music" in the user's data folder.
    static QString defaultDirectory();
    static bool acceptsBaseURL(const QUrl& url, AddressRule rule = AddressRule::httpsOnly);

    // Manifest paths whose file is in the local folder.
    const QSet<QString>& available() const { return available_; }
    // The group being downloaded, if any.
    std::optional<SoundGroup> downloading() const { return downloading_; }
    // Share of the bytes of the running or last download that is in place, 0 to 1.
    double progress() const { return progress_; }
    const QMap<QString, MusicAsset>& manifest() const { return manifest_; }
    const std::optional<QUrl>& baseURL() const { return baseURL_; }
    const QString& directory() const { return directory_; }
    Http* network() const { return network_; }

    // The manifest path of a track's audio: "audio/" and its file.
    static QString audioPath(const LoopTrack& track);
    // The sorted, distinct manifest paths of the tracks that come from the store:
    // their audio and, when they have one, their cover.
    static QStringList paths(const QList<LoopTrack>& tracks);
    // True when the track plays without the network: it ships with the
    // application, or its audio file is in the local folder.
    bool contains(const LoopTrack& track) const;
    // The file's address in the remote store; makes no request.
    std::optional<QUrl> remoteURL(const QString& path) const;
    // The local copy's address. A path whose file vanished leaves `available`.
    std::optional<QUrl> localURL(const QString& path);
    // Deletes the tracks' local copies (cancelling any download first); the
    // first deletion that fails stops it and is reported.
    std::optional<Error> remove(const QList<LoopTrack>& tracks);
    // Stops a running download and resets the download state.
    void cancel();

    // Fetches the tracks' missing files one after another, checks each against
    // its size and digest and puts it in place. `done` is called once with the
    // outcome: right away when nothing needs fetching or the store is
    // unavailable, else when the transfer ends. Starting a download cancels the
    // one before, whose `done` then receives a cancellation.
    void download(SoundGroup group, const QList<LoopTrack>& tracks, Completion done = {});
    // True when every download path of the tracks is in `available`.
    bool isComplete(const QList<LoopTrack>& tracks) const;
    // The manifest bytes of the tracks' paths, only the missing ones with `missingOnly`.
    std::int64_t bytes(const QList<LoopTrack>& tracks, bool missingOnly) const;

signals:
    void availableChanged();
    void downloadingChanged();
    void progressChanged();

private:
    friend class MusicTransfer;

    QStringList downloadPaths(const QList<LoopTrack>& tracks) const;
    QString localPath(const QString& path, const MusicAsset& asset) const;
    void insertAvailable(const QString& path);
    void removeAvailable(const QString& path);
    void setDownloading(std::optional<SoundGroup> group);
    void setProgress(double value);
    void finishTransfer(const QUuid& request, std::optional<Error> error, const Completion& done);

    QSet<QString> available_;
    std::optional<SoundGroup> downloading_;
    double progress_ = 0;
    QMap<QString, MusicAsset> manifest_;
    std::optional<QUrl> baseURL_;
    QString directory_;
    Http* network_;
    QPointer<MusicTransfer> task_;
    std::optional<QUuid> requestID_;
};

}  // namespace vorodudov
