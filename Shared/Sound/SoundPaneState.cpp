#include "Shared/Sound/SoundPaneState.h"

#include <algorithm>

#include "Core/AppLanguage.h"
#include "Core/MusicLibrary.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/CoverArt.h"

namespace tolvi {

using vorodudov::SoundGroup;

TransportState TransportState::of(std::optional<SoundGroup> group, qsizetype trackCount,
                                  bool sounding, bool shuffled, bool repeatOne) {
    const SoundGroup g = group.value_or(SoundGroup::none);
    const bool offered = g != SoundGroup::none && !g.isASMR();
    TransportState t;
    t.shuffleShown = offered;
    t.shuffleEnabled = offered && g != SoundGroup::mix;
    t.shuffleActive = shuffled;
    t.previousEnabled = trackCount >= 2;
    t.nextEnabled = trackCount >= 2;
    t.sounding = sounding;
    t.repeatShown = offered;
    t.repeatEnabled = offered;
    t.repeatActive = repeatOne;
    t.progressShown = !g.isASMR();
    t.topSpacing = g.isASMR() ? 16 : 4;
    return t;
}

QString SoundPaneState::subtitleOf(SoundGroup group, qsizetype count) {
    if (group.isASMR()) {
        return vorodudov::fill(vorodudov::appText(QStringLiteral("%@ · Repeating")),
                               {group.label()});
    }
    QString text = vorodudov::appText(QStringLiteral("%@ · %lld tracks"), count);
    text.replace(QLatin1String("%lld"), QString::number(count));
    return vorodudov::fill(text, {group.label()});
}

SoundPaneState SoundPaneState::of(const TolviModel& model, bool queueVisible) {
    SoundPaneState s;
    s.group = SoundGroup::fromRawValue(model.session().loop);
    s.effective = s.group.value_or(SoundGroup::none);
    s.playlist = model.playlist();
    s.current = model.currentTrack();
    s.coverKey = CoverArt::coverName(s.current);
    s.queueVisible = queueVisible;
    s.language = vorodudov::AppLanguage::current().code();

    if (s.current && !s.current->file.startsWith(QLatin1String("raraza/"))) {
        s.offline = Offline::available;
    } else if (s.effective == SoundGroup::mix) {
        s.offline = Offline::mixNote;
    }
    if (s.effective.isClassical() || s.effective.isFolk()) {
        const QSet<QString>& stored = model.music().available();
        const QStringList paths = vorodudov::MusicLibrary::paths(s.playlist);
        s.downloadMenu = std::any_of(paths.cbegin(), paths.cend(),
                                     [&](const QString& path) { return stored.contains(path); });
    }
    if (s.effective == SoundGroup::none) {
        s.area = Area::empty;
    } else {
        s.area = queueVisible ? Area::queue : Area::cover;
    }

    s.playerShown = s.effective != SoundGroup::none;
    s.subtitle = subtitleOf(s.effective, s.playlist.size());
    s.title = s.current ? s.current->title : QString();
    if (s.current && s.current->composer && !s.current->composer->isEmpty()) {
        s.composer = s.current->composer;
    }
    const bool sounding = model.playing() || model.streamRequested();
    s.transport = TransportState::of(s.group, s.playlist.size(), sounding, model.shuffled(),
                                     model.repeatOne());
    s.volume = model.session().volume;
    return s;
}

}  // namespace tolvi
