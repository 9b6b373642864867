#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "tests/support/TempHome.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tolvi::test {

namespace {

// The application object is built in SetUp, not in main: test discovery runs
// the binary at build time, where no display may exist.
class ApplicationEnvironment : public ::testing::Environment {
public:
    ApplicationEnvironment(int& argc, char** argv, std::function<void(int&, char**)> make)
        : argc_(argc), argv_(argv), make_(std::move(make)) {}
    void SetUp() override { make_(argc_, argv_); }

private:
    int& argc_;
    char** argv_;
    std::function<void(int&, char**)> make_;
};

}  // namespace

int runTests(int argc, char** argv, const std::function<void(int&, char**)>& makeApplication) {
    isolateHome();
    ::testing::InitGoogleTest(&argc, argv);
    // A suite registered for one sound server of the test desktop plays on
    // that one (see scripts/test-desktop.sh).
    if (const QByteArray server = qgetenv("TOLVI_SOUND_SERVER");
        !server.isEmpty() && !GTEST_FLAG_GET(list_tests)) {
        const QByteArray address = qgetenv("TOLVI_SOUND_" + server.toUpper());
        const QByteArray skipped = qgetenv("TOLVI_SOUND_" + server.toUpper() + "_SKIPPED");
        if (!address.isEmpty()) {
            qputenv("PULSE_SERVER", address);
        } else if (!skipped.isEmpty()) {
            // The desktop left this server out on purpose: nothing runs, and
            // the line CTest reads as skipped gives the reason.
            std::printf("[  SKIPPED ] %s: %s\n", server.constData(), skipped.constData());
            std::fflush(stdout);
            removeHome();
            std::_Exit(0);
        } else {
            std::fprintf(stderr, "The test desktop did not start the sound server %s.\n",
                         server.constData());
            std::_Exit(1);
        }
    }
    static int appArgc = 1;
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(appArgc, argv, makeApplication));
    const int rc = RUN_ALL_TESTS();
    removeHome();
#if defined(__SANITIZE_ADDRESS__)
    const int leaks = __lsan_do_recoverable_leak_check();
#else
    const int leaks = 0;
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc != 0 ? rc : (leaks != 0 ? 23 : 0));
}

}  // namespace tolvi::test
