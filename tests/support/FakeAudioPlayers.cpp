#include "tests/support/FakeAudioPlayers.h"

namespace tolvi::test {

bool FakeLocalPlayer::play() {
    ++playCalls;
    playing = startSucceeds;
    return startSucceeds;
}

void FakeLocalPlayer::pause() {
    ++pauseCalls;
    playing = false;
}

void FakeLocalPlayer::stop() {
    ++stopCalls;
    playing = false;
}

void FakeLocalPlayer::finishPlayThrough(bool successfully) {
    playing = false;
    emit finished(successfully);
}

void FakeLocalPlayer::setServerThere(bool there) {
    serverThere = there;
    emit audibleChanged();
}

void FakeStreamPlayer::clearItem() {
    hasItem_ = false;
    requested = false;
}

void FakeStreamPlayer::play() {
    ++playCalls;
    requested = hasItem_;
}

void FakeStreamPlayer::pause() {
    ++pauseCalls;
    requested = false;
}

void FakeStreamPlayer::seek(double seconds) {
    seeks.append(seconds);
    time = seconds;
}

void FakeStreamPlayer::setTimeControlStatus(TimeControlStatus status) {
    if (status != timeControl_) {
        timeControl_ = status;
        emit timeControlStatusChanged(status);
    }
}

void FakeStreamPlayer::setStatus(ItemStatus status) {
    if (status != status_) {
        status_ = status;
        emit statusChanged(status);
    }
}

std::unique_ptr<LocalAudioPlayer> FakeAudioPlayerFactory::makeLocalPlayer(const QUrl& file) {
    localRequests.append(file);
    if (unopenable.contains(file)) {
        return nullptr;
    }
    auto player = std::make_unique<FakeLocalPlayer>(file);
    player->startSucceeds = localStartsSucceed;
    player->durationValue = localDuration;
    localPlayers.append(player.get());
    return player;
}

std::unique_ptr<StreamPlayer> FakeAudioPlayerFactory::makeStreamPlayer(const QUrl& address) {
    streamRequests.append(address);
    auto player = std::make_unique<FakeStreamPlayer>(address);
    player->durationValue = streamDuration;
    streamPlayers.append(player.get());
    return player;
}

}  // namespace tolvi::test
