#pragma once

#include <QString>
#include <optional>

namespace tolvi {

// The installed data folder ("share/tolvi"), the Linux stand-in for the
// application bundle's resources: "assets" with the shipped sounds, catalog and
// covers, and the information file with the build settings.
namespace AppBundle {

// The data folder: the first "share/tolvi" found beside or above the
// executable (build tree or installation prefix).
QString root();
// Points the bundle at another folder; tests use it for a bundle of their own.
void setRoot(const QString& path);

// A build setting of the information file ("Info.json"): a non-empty text or nothing.
std::optional<QString> info(const QString& key);

}  // namespace AppBundle

}  // namespace tolvi
