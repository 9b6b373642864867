#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "Linux/Platform/X11/DesktopEntryResolver.h"

using namespace tolvi;

namespace {

// Application folders in a temporary place: `files` maps a path below one of
// the folders ("0/x.desktop" is in the first) to its content.
class Folders {
public:
    explicit Folders(const QMap<QString, QString>& files, int count = 2) {
        for (int i = 0; i < count; ++i) dirs << dir.filePath(QString::number(i));
        for (const QString& d : dirs) QDir().mkpath(d);
        for (auto it = files.begin(); it != files.end(); ++it) write(it.key(), it.value());
    }
    void write(const QString& path, const QString& content) {
        const QString full = dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content.toUtf8());
    }
    QTemporaryDir dir;
    QStringList dirs;
};

QString entry(const QString& name, const QString& extra = QString()) {
    // The first value of a key counts: `extra` goes first.
    return QStringLiteral("[Desktop Entry]\n%2Type=Application\nName=%1\nExec=/usr/bin/true\n")
        .arg(name, extra);
}

}  // namespace

TEST(DesktopEntryResolver, FindsTheEntryInTheOrderTheWindowTellsIt) {
    Folders folders({
        {"0/org.example.Writer.desktop", entry("Writer")},
        {"0/org.kde.painter.desktop", entry("Painter")},
        {"0/sketchbook.desktop", entry("Sketchbook", "StartupWMClass=SketchMain\n")},
        {"0/notes.desktop", entry("Notes Deluxe")},
        {"0/vendor/tool.desktop", entry("Vendor Tool")},
        // Only files named as entries are entries.
        {"0/draft.desktop.orig", entry("Draft", "StartupWMClass=Drafts\n")},
        {"0/vendor.desktop/inner.txt", entry("Inner", "StartupWMClass=Inner\n")},
    });
    DesktopEntryResolver resolver(folders.dirs, QStringLiteral("C"));

    struct Case {
        const char* what;
        WindowIdentity window;
        QString expected;  // the entry's id; empty for none
    };
    const QList<Case> cases = {
        {"GTK application id",
         {"org.example.Writer", "", "notes", "Notes", 0},
         "org.example.Writer.desktop"},
        {"KDE desktop file",
         {"", "org.kde.painter", "notes", "Notes", 0},
         "org.kde.painter.desktop"},
        {"KDE desktop file with suffix",
         {"", "org.kde.painter.desktop", "", "", 0},
         "org.kde.painter.desktop"},
        {"unknown GTK id falls through",
         {"org.example.Gone", "", "x", "SketchMain", 0},
         "sketchbook.desktop"},
        {"StartupWMClass before the file id",
         {"", "", "notes", "SketchMain", 0},
         "sketchbook.desktop"},
        {"StartupWMClass on the instance",
         {"", "", "SketchMain", "Other", 0},
         "sketchbook.desktop"},
        {"WM_CLASS as a file id, any case", {"", "", "notes", "Notes", 0}, "notes.desktop"},
        {"an id in a subfolder", {"vendor-tool", "", "", "", 0}, "vendor-tool.desktop"},
        {"nothing matches", {"", "", "other", "Other", 0}, ""},
        {"a file that is no entry", {"", "", "draft", "Drafts", 0}, ""},
        {"a file in a folder named like an entry", {"", "", "inner", "Inner", 0}, ""},
        // Window properties never become file names.
        {"no path from a window", {"../1/evil", "", "", "", 0}, ""},
        {"no path from a window class", {"", "", "", "../0/notes", 0}, ""},
    };
    folders.write("1/evil.desktop", entry("Evil"));
    for (const Case& c : cases) {
        const auto found = resolver.resolve(c.window);
        EXPECT_EQ(found ? found->id : QString(), c.expected) << c.what;
    }
}

TEST(DesktopEntryResolver, ReadsTheEntryAsTheDesktopEntryFormatSays) {
    Folders folders({
        // An earlier folder hides the same id further on, even when hidden.
        {"0/shadowed.desktop", entry("Mine")},
        {"1/shadowed.desktop", entry("Theirs")},
        {"0/removed.desktop", entry("Removed", "Hidden=true\n")},
        {"1/removed.desktop", entry("Still there")},
        {"0/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n"},
        {"0/escaped.desktop",
         "# comment\n[Desktop Entry]\nType=Application\nName = Tab\\sand\\\\slash\n"
         "Name[ko_KR]=탭\nName[ko]=탭 한국어\nName[de]=Reiter\nIcon=escaped-icon\n"
         "Exec=env LANG=C \"/opt/My Apps/escaped-bin\" %U\n"
         "[Desktop Action new]\nName=Other\n"},
        {"0/modifier.desktop",
         "[Desktop Entry]\nType=Application\nName=Plain\nName[sr@latin]=Latinica\n"
         "Name[sr]=Ћирилица\n"},
    });
    struct Case {
        const char* what;
        QString id;
        QString locale;
        QString name;
    };
    const QList<Case> cases = {
        {"earlier folder wins", "shadowed", "C", "Mine"},
        {"hidden entry hides the id", "removed", "C", ""},
        {"not an application", "link", "C", ""},
        {"escapes, default name", "escaped", "C", "Tab and\\slash"},
        {"lang_COUNTRY first", "escaped", "ko_KR.UTF-8", QStringLiteral("탭")},
        {"then lang", "escaped", "ko_KP.UTF-8", QStringLiteral("탭 한국어")},
        {"no such language", "escaped", "fr_FR", "Tab and\\slash"},
        {"lang@modifier", "modifier", "sr_RS@latin", "Latinica"},
        {"lang without the modifier", "modifier", "sr_RS", QStringLiteral("Ћирилица")},
        {"the group of an action is not the entry", "escaped", "de_DE", "Reiter"},
    };
    for (const Case& c : cases) {
        DesktopEntryResolver resolver(folders.dirs, c.locale);
        const auto found = resolver.resolve({c.id, "", "", "", 0});
        EXPECT_EQ(found ? found->name : QString(), c.name) << c.what;
    }
    DesktopEntryResolver resolver(folders.dirs, QStringLiteral("C"));
    const auto escaped = resolver.resolve({"escaped", "", "", "", 0});
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->icon, "escaped-icon");
    EXPECT_EQ(escaped->program, "escaped-bin");
}

TEST(DesktopEntryResolver, FallsBackToTheProcessAndThenToItsNames) {
    // This test process's program, as a desktop entry would run it.
    const QString program = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
    Folders folders(
        {{"0/this-test.desktop",
          entry("The Test", QStringLiteral("Exec=/somewhere/%1 --flag\n").arg(program))}});
    DesktopEntryResolver resolver(folders.dirs, QStringLiteral("C"));
    const std::uint32_t self = std::uint32_t(::getpid());

    EXPECT_EQ(resolver.applicationName({"", "", "inst", "Klass", self}), "The Test");
    // Without an entry: WM_CLASS's class, then the process's name.
    DesktopEntryResolver empty(QStringList{folders.dirs[1]}, QStringLiteral("C"));
    EXPECT_EQ(empty.applicationName({"", "", "inst", "Klass", self}), "Klass");
    EXPECT_EQ(empty.applicationName({"", "", "", "", self}),
              DesktopEntryResolver::processName(self));
    EXPECT_FALSE(DesktopEntryResolver::processName(self).isEmpty());
    EXPECT_EQ(empty.applicationName({"", "", "", "", 0}), "");
}

TEST(DesktopEntryResolver, ReadsTheFoldersAgainWhenTheyChange) {
    Folders folders({});
    DesktopEntryResolver resolver(folders.dirs, QStringLiteral("C"));
    EXPECT_FALSE(resolver.resolve({"org.example.New", "", "", "", 0}));
    // Folder times have a resolution of their file system; step past it.
    QThread::msleep(20);
    folders.write("1/org.example.New.desktop", entry("Newly installed"));
    const auto found = resolver.resolve({"org.example.New", "", "", "", 0});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Newly installed");
}
