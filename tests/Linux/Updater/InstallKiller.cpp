// Installs an update archive and is killed at its n-th rename, as a machine
// that loses power half way would leave it: `install-killer PREFIX ARCHIVE N`.
#include <cstdlib>
#include <memory>

#include <QFileInfo>
#include <QString>

#include "Linux/Updater/UpdateInstaller.h"
#include "tests/Linux/Updater/FaultyFiles.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    auto files = std::make_shared<tolvi::test::FaultyFiles>();
    files->faultAtRename = std::atoi(argv[3]);
    files->kill = true;
    const QString archive = QString::fromLocal8Bit(argv[2]);
    tolvi::UpdateInstaller installer(QString::fromLocal8Bit(argv[1]), files);
    const auto result = installer.install(archive, QFileInfo(archive).size());
    return result == tolvi::UpdateInstaller::Result::installed ? 0 : 1;
}
