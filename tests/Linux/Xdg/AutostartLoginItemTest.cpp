#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "Linux/Platform/Xdg/AutostartLoginItem.h"
#include "Linux/Platform/Xdg/DesktopNotificationSettings.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"

using namespace tolvi;
using tolvi::test::runProgram;

namespace {

void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fresh user and system autostart folders for each test.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        configHome = dir.path() + "/home-config";
        systemDir = dir.path() + "/xdg-a";
        otherSystemDir = dir.path() + "/xdg-b";
        oldHome = qgetenv("XDG_CONFIG_HOME");
        oldDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        qputenv("XDG_CONFIG_DIRS", (systemDir + ":" + otherSystemDir).toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", oldHome);
        qputenv("XDG_CONFIG_DIRS", oldDirs);
    }
    QString ours() const { return configHome + "/autostart/app.tolvi.Tolvi.desktop"; }
    QString system(const QString& folder) const {
        return folder + "/autostart/app.tolvi.Tolvi.desktop";
    }

    QTemporaryDir dir;
    QString configHome, systemDir, otherSystemDir;
    QByteArray oldHome, oldDirs;
};

const QByteArray kPlain = "[Desktop Entry]\nType=Application\nName=Tolvi\nExec=tolvi\n";
const QByteArray kHidden = kPlain + "Hidden=true\n";
const QByteArray kGnomeOff = kPlain + "X-GNOME-Autostart-enabled=false\n";
// A key of another group says nothing about the entry.
const QByteArray kOtherGroupHidden = kPlain + "[Desktop Action x]\nHidden=true\n";

}  // namespace

TEST_F(Autostart, StateIsTheWinningEntrysOverOursAndTheSystemCopies) {
    struct Case {
        const char* what;
        std::optional<QByteArray> ours, first, second;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}, false},
        {"ours", kPlain, {}, {}, true},
        {"ours hidden", kHidden, {}, {}, false},
        {"ours off for GNOME", kGnomeOff, {}, {}, false},
        {"hidden only in another group", kOtherGroupHidden, {}, {}, true},
        {"system copy", {}, kPlain, {}, true},
        {"system copy hidden", {}, kHidden, {}, false},
        {"ours hides the system copy", kHidden, kPlain, {}, false},
        {"ours over a hidden system copy", kPlain, kHidden, {}, true},
        // The first system folder wins over later ones.
        {"first system copy hidden", {}, kHidden, kPlain, false},
        {"second system copy alone", {}, {}, kPlain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(configHome).removeRecursively();
        QDir(systemDir).removeRecursively();
        QDir(otherSystemDir).removeRecursively();
        if (c.ours) writeFile(ours(), *c.ours);
        if (c.first) writeFile(system(systemDir), *c.first);
        if (c.second) writeFile(system(otherSystemDir), *c.second);
        EXPECT_EQ(AutostartLoginItem("/usr/bin/tolvi").enabled(), c.enabled);
    }
}

TEST_F(Autostart, OnWritesOursOffRemovesItOrHidesASystemCopy) {
    AutostartLoginItem item("/opt/tolvi/bin/tolvi");
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
    EXPECT_TRUE(readFile(ours()).contains("Exec=\"/opt/tolvi/bin/tolvi\"\n"));
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(ours()));
    EXPECT_FALSE(item.enabled());
    // Turning off what is already off succeeds.
    EXPECT_TRUE(item.setEnabled(false));

    // A system-wide copy is overridden by ours, hidden; on again rewrites ours.
    writeFile(system(systemDir), kPlain);
    EXPECT_TRUE(item.enabled());
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(readFile(ours()).contains("Hidden=true\n"));
    EXPECT_EQ(readFile(system(systemDir)), kPlain);
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
    EXPECT_FALSE(readFile(ours()).contains("Hidden"));
}

TEST_F(Autostart, FoldersThatCannotBeWrittenFailAndLeaveTheStateReadable) {
    AutostartLoginItem item("/usr/bin/tolvi");
    // The autostart folder is a file: nothing can be written below it.
    writeFile(configHome + "/autostart", "not a folder");
    EXPECT_FALSE(item.setEnabled(true));
    EXPECT_FALSE(item.enabled());

    // Our entry's path is a folder with something in it: it cannot be removed
    // or replaced, and the system copy it should hide still counts.
    QFile::remove(configHome + "/autostart");
    writeFile(ours() + "/keep", "x");
    EXPECT_FALSE(item.setEnabled(false));
    writeFile(system(systemDir), kPlain);
    EXPECT_FALSE(item.setEnabled(false));
    EXPECT_TRUE(item.enabled());
    EXPECT_TRUE(QFileInfo(ours()).isDir());
}

// What starts at login must not be writable by anyone else, whatever the
// umask: under 000 an entry made with the defaults would be 0666 in a 0777
// folder, and another user could rewrite its Exec. A tighter umask is kept.
TEST_F(Autostart, WhateverTheUmaskTheEntryAndItsFolderStayOursAlone) {
    struct Umask {
        explicit Umask(mode_t mask) : old(::umask(mask)) {}
        ~Umask() { ::umask(old); }
        mode_t old;
    };
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    };
    const QString folder = configHome + "/autostart";
    const struct {
        mode_t umask;
        int entry, folder, configHome;
    } cases[] = {
        {0000, 0644, 0755, 0700},
        {0022, 0644, 0755, 0700},
        {0077, 0600, 0700, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask);
        QDir(configHome).removeRecursively();
        Umask mask(c.umask);
        ASSERT_TRUE(AutostartLoginItem("/usr/bin/tolvi").setEnabled(true));
        EXPECT_EQ(modeOf(ours()), c.entry);
        EXPECT_EQ(modeOf(folder), c.folder);
        EXPECT_EQ(modeOf(configHome), c.configHome);
    }

    // What an older Tolvi left under umask 000 is tightened when written again,
    // the hidden override included, and nothing half written is left beside it.
    Umask mask(0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ours()).constData(), 0666), 0);
    writeFile(system(systemDir), kPlain);
    ASSERT_TRUE(AutostartLoginItem("/usr/bin/tolvi").setEnabled(false));
    EXPECT_TRUE(readFile(ours()).contains("Hidden=true\n"));
    EXPECT_EQ(modeOf(ours()), 0644);
    EXPECT_EQ(modeOf(folder), 0755);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{AutostartLoginItem::fileName});
}

// The desktop's own tools read our entry: the validator accepts it, and the
// launcher starts exactly the executable, whatever its path holds.
TEST_F(Autostart, EntryPassesTheValidatorAndStartsPathsWithAwkwardCharacters) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    const QString launcher = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is missing (scripts/setup.sh)";
    ASSERT_FALSE(launcher.isEmpty()) << "libglib2.0-bin is missing (scripts/setup.sh)";

    const QString names[] = {
        "plain",
        "with space",
        "quote \"double\" and 'single'",
        "percent %f 100%",
        "dollar $HOME and `tick`",
        "back\\slash",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.path() + "/bin " + name;
        const QString program = folder + "/tolvi";
        const QString log = dir.path() + "/started.log";
        QFile::remove(log);
        writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + log.toUtf8() + "'\n", true);

        AutostartLoginItem item(program);
        ASSERT_TRUE(item.setEnabled(true));
        const auto validated = runProgram(validator, {ours()});
        EXPECT_EQ(validated.exitCode, 0)
            << validated.out.toStdString() << validated.err.toStdString();
        EXPECT_TRUE(validated.out.isEmpty()) << validated.out.toStdString();

        if (name.contains('%')) {
            // GLib looks the program up before it turns "%%" back into "%", so
            // its launcher cannot start such a path at all; the entry follows
            // the rules, which the validator checked.
            EXPECT_TRUE(readFile(ours()).contains(
                "Exec=\"" + QFile::encodeName(folder).replace("%", "%%") + "/tolvi\"\n"));
            continue;
        }
        const auto launched = runProgram(launcher, {"launch", ours()});
        EXPECT_EQ(launched.exitCode, 0) << launched.err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(log); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !readFile(log).isEmpty(); }, 2000));
        EXPECT_EQ(QString::fromUtf8(readFile(log)), program);
    }

    // The hidden override is a valid entry too.
    writeFile(system(systemDir), kPlain);
    ASSERT_TRUE(AutostartLoginItem("/usr/bin/tolvi").setEnabled(false));
    const auto hidden = runProgram(validator, {ours()});
    EXPECT_EQ(hidden.exitCode, 0) << hidden.out.toStdString();
}

// ---- the desktop's notification settings ----

TEST(DesktopNotificationSettings, ChosenByDesktopAmongInstalledPrograms) {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QString gnome = bin.path() + "/gnome-control-center";
    const QString kde = bin.path() + "/systemsettings";
    using Command = DesktopNotificationSettings::Command;
    const Command gnomeCommand{gnome, {"notifications"}};
    const Command kdeCommand{kde, {"kcm_notifications"}};
    struct Case {
        const char* desktop;
        bool hasGnome, hasKde;
        std::optional<Command> want;
    };
    const Case cases[] = {
        {"GNOME", true, true, gnomeCommand}, {"ubuntu:GNOME", true, false, gnomeCommand},
        {"KDE", true, true, kdeCommand},     {"KDE", true, false, gnomeCommand},
        {"XFCE", false, true, kdeCommand},   {"", false, false, std::nullopt},
    };
    qputenv("PATH", bin.path().toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + (c.hasGnome ? " gnome" : "") +
                     (c.hasKde ? " kde" : ""));
        QFile::remove(gnome);
        QFile::remove(kde);
        if (c.hasGnome) writeFile(gnome, "#!/bin/sh\n", true);
        if (c.hasKde) writeFile(kde, "#!/bin/sh\n", true);
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        const auto got = DesktopNotificationSettings::find();
        EXPECT_EQ(got.has_value(), c.want.has_value());
        if (got && c.want) {
            EXPECT_EQ(got->program, c.want->program);
            EXPECT_EQ(got->arguments, c.want->arguments);
        }
    }
    qputenv("PATH", oldPath);
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}
