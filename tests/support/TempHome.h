#pragma once

#include <QString>

namespace tolvi::test {

// Points every XDG folder at a fresh temporary folder, so no test ever touches
// the user's own files. Called by the test mains before anything else runs.
void isolateHome();
void removeHome();
// The temporary folder that stands for the user's home.
QString homePath();

}  // namespace tolvi::test
