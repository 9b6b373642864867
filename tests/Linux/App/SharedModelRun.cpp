// One run of the shared model on this desktop's real services, as the
// application makes it: screen details on, a focus phase started, and the
// application quit through its event loop once a screen reading was read
// (or, with --quit-while-reading, while the reading is under way). Prints the
// running record's evidence; exits 3 when no reading came in time.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const bool whileReading = app.arguments().contains(QStringLiteral("--quit-while-reading"));

    tolvi::TolviModel& model = tolvi::TolviModel::shared();
    model.setDetailsEnabled(true);
    model.start();
    const tolvi::ActivityRecorder& recorder = model.activityRecorder();

    QElapsedTimer reading;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (whileReading) {
            // Well into the reading: the module loaded, the text being read.
            if (recorder.readingInProgress() && !reading.isValid()) reading.start();
            if (reading.isValid() && reading.elapsed() > 400) app.quit();
        } else if (recorder.current() && !recorder.current()->evidence.isEmpty()) {
            app.quit();
        }
    });
    poll.start(10);
    QTimer::singleShot(60000, &app, [&] { app.exit(3); });

    const int rc = app.exec();
    if (recorder.current()) {
        std::printf("%s\n", recorder.current()->evidence.join('\n').toUtf8().constData());
    }
    std::fflush(stdout);
    return rc;
}
