// Prints what the core text lookup gives for each argument, one per line, with
// the system language taken from this process's own environment and the stored
// choice from the store named by TOLVI_PROBE_STORE; then a duration in the
// interface's locale and whether our own words or ICU's wrote it.
#include <QCoreApplication>
#include <cstdio>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/LocaleText.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vorodudov::DefaultsStore store(qEnvironmentVariable("TOLVI_PROBE_STORE"));
    vorodudov::AppLanguage::bindDefaults(&store);
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", vorodudov::coreText(QString::fromUtf8(argv[i])).toUtf8().constData());
    }
    std::printf("code=%s\n",
                vorodudov::AppLanguage(vorodudov::AppLanguage::system).code().toUtf8().constData());
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    using vorodudov::DurationUnits, vorodudov::UnitWidth;
    std::printf("duration=%s\nwords=%s\n",
                vorodudov::durationText(61, DurationUnits::minutesAndSeconds,
                                        UnitWidth::abbreviated, locale)
                    .toUtf8()
                    .constData(),
                vorodudov::ownDurationText(61, DurationUnits::minutesAndSeconds,
                                           UnitWidth::abbreviated, locale)
                    ? "own"
                    : "icu");
    return 0;
}
