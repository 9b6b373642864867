// Installing an update archive into an installation prefix: what the reader
// refuses, what a good archive changes, and how a failure or a kill half way
// is undone.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>

#include "Linux/Updater/UpdateInstaller.h"
#include "Linux/Updater/UstarReader.h"
#include "tests/Linux/Updater/FaultyFiles.h"
#include "tests/Linux/Updater/TarWriter.h"
#include "tests/Linux/Updater/TestPrefix.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"

namespace tolvi {
namespace {

using Result = UpdateInstaller::Result;
using test::TarWriter;

QString save(const QTemporaryDir& scratch, const QByteArray& archive) {
    const QString path = scratch.filePath(QStringLiteral("update.tar"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(archive);
    return path;
}

TEST(UpdateInstallerTest, hostileArchivesAreRefusedWithThePrefixUntouched) {
    using Member = TarWriter::Member;
    const QByteArray data = "payload";
    Member symlink{"bin/tolvi", '2', 0777, {}};
    symlink.link = "/etc/passwd";
    Member hardLink{"bin/tolvi", '1', 0644, {}};
    hardLink.link = "share/tolvi/Info.json";
    Member oversized{"share/tolvi/big", '0', 0644, data};
    oversized.declaredSize = 1 << 20;
    Member gnu{"bin/tolvi", '0', 0755, data};
    gnu.magic = QByteArray("ustar  \0", 8);
    Member escapingPrefix{"x", '0', 0644, data};
    escapingPrefix.prefix = "share/../..";
    const struct {
        const char* what;
        QByteArray archive;
    } cases[] = {
        {"../x", TarWriter().file("../x", data).finish()},
        {"bin/../../x", TarWriter().file("bin/../../x", data).finish()},
        {"/etc/x", TarWriter().file("/etc/x", data).finish()},
        {"./bin/tolvi", TarWriter().file("./bin/tolvi", data).finish()},
        {"a symlink", TarWriter().add(symlink).finish()},
        {"a hard link", TarWriter().add(hardLink).finish()},
        {"a character device", TarWriter().add({"bin/tty", '3', 0644, {}}).finish()},
        {"a block device", TarWriter().add({"bin/sda", '4', 0644, {}}).finish()},
        {"a fifo", TarWriter().add({"bin/fifo", '6', 0644, {}}).finish()},
        {"an extended header",
         TarWriter().add({"PaxHeaders/x", 'x', 0644, "30 path=x\n"}).finish()},
        {"a duplicate", TarWriter().file("bin/tolvi", data).file("bin/tolvi", data).finish()},
        {"a path outside bin/ and share/", TarWriter().file("lib/libx.so", data).finish()},
        {"a file at the top", TarWriter().file("tolvi", data).finish()},
        {"bin as a file", TarWriter().file("bin", data).finish()},
        {"a file where a folder is needed",
         TarWriter().file("share/tolvi/x", data).file("share/tolvi/x/y", data).finish()},
        {"a path climbing out through the prefix field", TarWriter().add(escapingPrefix).finish()},
        {"an oversized entry", TarWriter().add(oversized).finish()},
        {"GNU's own header form", TarWriter().add(gnu).finish()},
        {"a bad checksum",
         [&] {
             QByteArray a = TarWriter().file("bin/tolvi", data).finish();
             a[0] = 'B';
             return a;
         }()},
        {"no end marker", TarWriter().file("bin/tolvi", data).finish().chopped(1024)},
        {"a good member after a bad one",
         TarWriter().file("bin/tolvi", data).file("../../evil", data).finish()},
    };
    for (const auto& c : cases) {
        test::TestPrefix prefix;
        const auto before = prefix.snapshot();
        QTemporaryDir scratch;
        const QString archive = save(scratch, c.archive);
        UpdateInstaller installer(prefix.path);
        EXPECT_EQ(installer.install(archive, c.archive.size()), Result::refused) << c.what;
        EXPECT_EQ(prefix.snapshot(), before) << c.what;
    }
}

// Under the prefix (~/.local) lie live paths of the desktop: a signed archive
// still writes only Tolvi's own files, and refuses the rest before it starts.
TEST(UpdateInstallerTest, anArchiveWithAnythingButTolvisOwnFilesIsRefusedWhole) {
    const QByteArray data = "payload";
    const QByteArray paths[] = {
        "share/systemd/user/tolvi.service",
        "share/dbus-1/services/org.freedesktop.Notifications.service",
        "share/applications/mimeapps.list",
        "share/applications/other.desktop",
        "share/icons/hicolor/48x48/apps/other.png",
        "share/icons/hicolor/48x48/mimetypes/app.tolvi.Tolvi.png",
        "share/icons/hicolor/48x48/apps/app.tolvi.Tolvi.png/x",
        "share/icons/hicolor/index.theme",
        "share/icons/Adwaita/48x48/apps/app.tolvi.Tolvi.png",
        "share/tolvi",
        "share/tolvi-other/x",
        "share/x",
        "bin/sh",
        "bin/tolvi2",
        "bin/libother.so",
        "bin/libtolvi_.so",
        "bin/libtolvi_ocr.so.1",
        "bin/modules/libtolvi_ocr.so",
        "share/gnome-shell/extensions/other@example.org/extension.js",
        "share/gnome-shell/extensions/tolvi@tolvi.app",
        "share/gnome-shell/modes/tolvi.json",
    };
    const QByteArray folders[] = {"share/systemd/", "bin/modules/", "share/icons/hicolor/48x48/x/",
                                  "share/applications/sub/"};
    const auto refused = [](const QByteArray& archive, const QByteArray& what) {
        test::TestPrefix prefix;
        const auto before = prefix.snapshot();
        QTemporaryDir scratch;
        UpdateInstaller installer(prefix.path);
        EXPECT_EQ(installer.install(save(scratch, archive), archive.size()), Result::refused)
            << what.constData();
        EXPECT_TRUE(installer.error().contains("not one of Tolvi's own files")) << what.constData();
        EXPECT_EQ(prefix.snapshot(), before) << what.constData();
    };
    // Each after members that are Tolvi's own.
    for (const QByteArray& path : paths)
        refused(TarWriter().file("bin/tolvi", data).file(path, data).finish(), path);
    for (const QByteArray& folder : folders)
        refused(TarWriter().file("bin/tolvi", data).folder(folder).finish(), folder);
}

// What a release holds: every form of Tolvi's own paths, and the tree that
// this build installs, archived as the README says.
TEST(UpdateInstallerTest, tolvisOwnFilesAndTheInstalledTreeAreAccepted) {
    const QByteArray archive =
        TarWriter()
            .folder("bin/")
            .file("bin/tolvi", "x", 0755)
            .file("bin/libtolvi_ocr.so", "x", 0755)
            .file("bin/libtolvi_sound_player.so", "x", 0755)
            .folder("share/")
            .folder("share/tolvi/")
            .file("share/tolvi/Info.json", "x")
            .file("share/tolvi/assets/audio/rain.wav", "x")
            .folder("share/applications/")
            .file("share/applications/app.tolvi.Tolvi.desktop", "x")
            .folder("share/icons/hicolor/48x48/apps/")
            .file("share/icons/hicolor/48x48/apps/app.tolvi.Tolvi.png", "x")
            .file("share/icons/hicolor/scalable/apps/app.tolvi.Tolvi.svg", "x")
            .folder("share/gnome-shell/extensions/tolvi@tolvi.app/")
            .file("share/gnome-shell/extensions/tolvi@tolvi.app/extension.js", "x")
            .finish();
    QBuffer buffer;
    buffer.setData(archive);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_TRUE(UstarReader::read(buffer, archive.size(), &error)) << error.toStdString();

    QTemporaryDir scratch;
    const QString stage = scratch.filePath("stage");
    const auto installed = test::runProgram(
        "cmake", {"--install", QStringLiteral(TOLVI_BUILD_DIR), "--prefix", stage});
    ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
    const QByteArray release = test::releaseArchive(stage, scratch.filePath("release.tar"));
    ASSERT_FALSE(release.isEmpty());
    buffer.close();
    buffer.setData(release);
    buffer.open(QIODevice::ReadOnly);
    const auto entries = UstarReader::read(buffer, release.size(), &error);
    ASSERT_TRUE(entries) << error.toStdString();
    QStringList files;
    for (const UstarEntry& entry : *entries) {
        if (entry.kind == UstarEntry::Kind::file) files << entry.path;
    }
    for (const char* expected : {"bin/tolvi", "bin/libtolvi_ocr.so", "share/tolvi/Info.json",
                                 "share/applications/app.tolvi.Tolvi.desktop",
                                 "share/icons/hicolor/scalable/apps/app.tolvi.Tolvi.svg"})
        EXPECT_TRUE(files.contains(expected)) << expected;
}

TEST(UpdateInstallerTest, anArchiveOfAnotherSizeThanSignedIsRefused) {
    test::TestPrefix prefix;
    const auto before = prefix.snapshot();
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    ASSERT_FALSE(bytes.isEmpty());
    const QString archive = save(scratch, bytes);
    UpdateInstaller installer(prefix.path);
    EXPECT_EQ(installer.install(archive, bytes.size() - 512), Result::refused);
    EXPECT_EQ(installer.install(archive, bytes.size() + 512), Result::refused);
    EXPECT_EQ(prefix.snapshot(), before);
}

TEST(UpdateInstallerTest, aGoodArchiveReplacesTheFilesAndKeepsTheOldOnes) {
    test::TestPrefix prefix;
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    ASSERT_FALSE(bytes.isEmpty());
    UpdateInstaller installer(prefix.path);
    ASSERT_EQ(installer.install(save(scratch, bytes), bytes.size()), Result::installed)
        << installer.error().toStdString();

    const auto after = prefix.snapshot();
    const QString p = prefix.path;
    // Modes come out as 0755 or 0644 whatever the archive says (setuid, 0666, 0600).
    EXPECT_EQ(after.value("bin/tolvi"), "file 755 new tolvi");
    EXPECT_EQ(after.value("share/tolvi/Info.json"), "file 644 new info");
    EXPECT_EQ(after.value("share/tolvi/assets/b.txt"), "file 644 new b");
    EXPECT_EQ(after.value("share/tolvi/fresh"), "folder 755");
    EXPECT_EQ(after.value("share/tolvi/fresh/c.txt"), "file 644 new c");
    // What the archive does not hold stays.
    EXPECT_EQ(after.value("share/tolvi/assets/a.txt"), "file 644 old a");
    // The desktop entry starts the program of this prefix, as make install writes it.
    EXPECT_EQ(after.value("share/applications/app.tolvi.Tolvi.desktop"),
              "file 644 [Desktop Entry]\nExec=" + p + "/bin/tolvi %u\nTryExec=" + p +
                  "/bin/tolvi\n[Desktop Action start]\nExec=" + p + "/bin/tolvi tolvi://start\n");
    // The replaced files are kept; nothing is left staged.
    EXPECT_EQ(after.value(".tolvi-previous/bin/tolvi"), "file 755 old tolvi");
    EXPECT_EQ(after.value(".tolvi-previous/share/tolvi/Info.json"), "file 644 old info");
    EXPECT_FALSE(after.contains(".tolvi-update"));
}

TEST(UpdateInstallerTest, aPrefixWithSpacesGetsAQuotedExec) {
    QTemporaryDir root;
    const QString p = root.path() + "/my apps";
    test::writeFile(p + "/bin/tolvi", "old", 0755);
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    UpdateInstaller installer(p);
    ASSERT_EQ(installer.install(save(scratch, bytes), bytes.size()), Result::installed);
    const QByteArray entry = test::contentsOf(p + "/share/applications/app.tolvi.Tolvi.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"" + p.toUtf8() + "/bin/tolvi\" %u\n"))
        << entry.constData();
    EXPECT_TRUE(entry.contains("\nTryExec=" + p.toUtf8() + "/bin/tolvi\n")) << entry.constData();
}

TEST(UpdateInstallerTest, aFolderThatCannotBeWrittenStopsTheInstallBeforeItStarts) {
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    for (const QString& folder : {QString(), QStringLiteral("/bin"), QStringLiteral("/share/tolvi"),
                                  QStringLiteral("/share/applications")}) {
        test::TestPrefix prefix;
        const auto before = prefix.snapshot();
        auto files = std::make_shared<test::FaultyFiles>();
        files->readOnly.insert(prefix.path + folder);
        UpdateInstaller installer(prefix.path, files);
        EXPECT_EQ(installer.install(save(scratch, bytes), bytes.size()), Result::failed)
            << folder.toStdString();
        EXPECT_EQ(prefix.snapshot(), before) << folder.toStdString();
    }
}

TEST(UpdateInstallerTest, aFileThatCannotBeReplacedHalfWayRollsEverythingBack) {
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    // Each rename in turn fails: moving an old file aside or putting a new one in.
    for (int k = 1; k <= 8; ++k) {
        test::TestPrefix prefix;
        const auto before = prefix.snapshot();
        auto files = std::make_shared<test::FaultyFiles>();
        files->faultAtRename = k;
        UpdateInstaller installer(prefix.path, files);
        EXPECT_EQ(installer.install(save(scratch, bytes), bytes.size()), Result::failed) << k;
        EXPECT_EQ(prefix.snapshot(), before) << "rename " << k;
        // And the next try goes through.
        UpdateInstaller again(prefix.path);
        EXPECT_EQ(again.install(save(scratch, bytes), bytes.size()), Result::installed) << k;
    }
}

TEST(UpdateInstallerTest, anInstallKilledAtAnyFileIsRolledBackAtTheNextStart) {
    QTemporaryDir scratch;
    const QByteArray bytes = test::newRelease(scratch.path());
    const QString archive = save(scratch, bytes);
    // The release moves three old files aside and puts five new ones in: 8 renames.
    for (int k = 1; k <= 8; ++k) {
        test::TestPrefix prefix;
        const auto before = prefix.snapshot();
        QProcess killer;
        killer.start(QStringLiteral(TOLVI_INSTALL_KILLER),
                     {prefix.path, archive, QString::number(k)});
        ASSERT_TRUE(killer.waitForFinished(30000));
        ASSERT_EQ(killer.exitStatus(), QProcess::CrashExit) << "rename " << k;
        EXPECT_NE(prefix.snapshot(), before) << "rename " << k;

        UpdateInstaller next(prefix.path);
        EXPECT_TRUE(next.recover());
        EXPECT_EQ(prefix.snapshot(), before) << "rename " << k;
    }
}

TEST(UpdateInstallerTest, theReaderMasksModesAndKeepsMembersInOrder) {
    const QByteArray bytes = TarWriter()
                                 .folder("bin/")
                                 .file("bin/tolvi", "x", 06775)
                                 .file("share/tolvi/a", "yy", 0600)
                                 .add({"share/tolvi/b", '\0', 0711, "zzz"})
                                 .finish();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const auto entries = UstarReader::read(buffer, bytes.size(), &error);
    ASSERT_TRUE(entries) << error.toStdString();
    ASSERT_EQ(entries->size(), 4);
    EXPECT_EQ((*entries)[0].path, "bin");
    EXPECT_EQ((*entries)[0].kind, UstarEntry::Kind::directory);
    EXPECT_EQ((*entries)[1].mode, 0755);
    EXPECT_EQ((*entries)[2].mode, 0644);
    EXPECT_EQ((*entries)[3].mode, 0755);
    EXPECT_EQ((*entries)[3].size, 3);
    buffer.seek((*entries)[3].dataOffset);
    EXPECT_EQ(buffer.read(3), "zzz");
    // A limit below the archive's size cuts it short: refused.
    EXPECT_FALSE(UstarReader::read(buffer, 1024));
}

}  // namespace
}  // namespace tolvi
