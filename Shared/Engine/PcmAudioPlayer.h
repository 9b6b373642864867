#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/WavFile.h"

namespace tolvi {

// A local file whose sound is held in memory (a shipped WAV loop, the
// completion chime), played on a sound stream of its own on the desktop's
// sound server (PulseAudio, or PipeWire through its PulseAudio service).
//
// The server's own thread takes the samples straight from memory and wraps
// around at the end, so a loop repeats without a gap however busy the main
// thread is. The server holds about two seconds and asks for more every half
// second: a playing loop wakes the process a few times a second, as a plain
// command-line player does. A seek moves the read position and replaces what
// the server holds, so it is heard at once and without a gap.
//
// Without a sound server, or when the server goes away and does not come
// back, the play-through ends unsuccessfully: it never reports playing while
// it is silent.
class PcmAudioPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    PcmAudioPlayer(QUrl file, WavFile sound, QObject* parent = nullptr);
    ~PcmAudioPlayer() override;

    QUrl url() const override { return url_; }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    int numberOfLoops() const override { return loops_; }
    void setNumberOfLoops(int loops) override;
    double duration() const override { return duration_; }
    double currentTime() const override;
    void setCurrentTime(double seconds) override;

    // Seconds of sound the server is asked to hold ahead.
    static constexpr double bufferSeconds = 2.0;

private:
    class Stream;

    qint64 frameAt(double seconds) const;
    // Makes a new connection and stream, going on from the anchor.
    void connectStream();
    // Seconds from the anchor's position, counted on across the repeats.
    double travelled() const;
    // Where `travelled` seconds lie within the sound.
    double positionOf(double travelled) const;
    // Makes the position the sound is at now the one to count on from.
    void anchorHere();
    void anchorAt(double position);
    // Wakes at the next repeat or at the end, and only then: nothing polls
    // while the sound plays.
    void arm();
    void boundaryReached();
    // The connection to the server broke, could not be made, or stands still.
    void lost(int generation);
    void fail();
    void post(std::function<void()> emitter);

    QUrl url_;
    // Declared before the stream, which reads it on the server's thread.
    WavFile sound_;
    double duration_ = 0;
    std::unique_ptr<Stream> stream_;
    // Names the stream that is current; reports of an older one are ignored.
    int generation_ = 0;
    float volume_ = 1.0F;
    int loops_ = 0;
    bool playing_ = false;
    bool failed_ = false;
    // The play-through ended: playing again starts from the beginning.
    bool ended_ = false;
    int reconnects_ = 0;

    // Where the sound stood at the anchor (seconds within the sound), the
    // stream's clock then, and how many repeats were still to come.
    double anchorPosition_ = 0;
    double anchorClock_ = 0;
    int anchorLoops_ = 0;
    // Repeats already announced since the anchor.
    qint64 passes_ = 0;
    // The stream's clock when the wake-up was set, to see that it moves.
    double lastClock_ = -1;
    QElapsedTimer armed_;
    QTimer boundary_;
};

}  // namespace tolvi
