// Prints, one a line, the counted texts and the sound-off chip as the views
// show them, with "Follow Device Language" chosen and the system language
// taken from this process's own environment (the platform reads it once).
#include <QApplication>
#include <QTimeZone>
#include <cstdio>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/RecordCard.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Sound/LoopChips.h"
#include "Shared/Sound/SoundPaneState.h"
#include "tests/support/ModelHarness.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tolvi::test::ModelHarness harness;
    harness.store->setText(vorodudov::AppLanguage::key, QStringLiteral("system"));
    auto model = harness.makeModel();

    vorodudov::FocusRecord record(QStringLiteral("r"), vorodudov::Instant(0));
    record.apps = {{QStringLiteral("Editor"), 13}};
    const tolvi::AppPalette palette(QList<vorodudov::FocusRecord>{record});

    tolvi::LoopChips chips(*model, {});
    tolvi::RecordDetailHeader header(record, palette, QTimeZone::utc());
    const QStringList lines = {
        chips.chip(vorodudov::SoundGroup::none)->text(),
        tolvi::DayHeader::counts(1, 0),
        // The duration's words follow the system's region, as dates do.
        header.summaryText().replace(tolvi::spokenDuration(13, false), QStringLiteral("<13 s>")),
        tolvi::SoundPaneState::subtitleOf(vorodudov::SoundGroup::baroque, 1),
        tolvi::SoundPaneState::subtitleOf(vorodudov::SoundGroup::baroque, 2),
    };
    for (const QString& line : lines) std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
