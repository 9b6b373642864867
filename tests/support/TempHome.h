#pragma once

#include <QString>

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi::test {

// Points every XDG folder at a fresh temporary folder, so no test ever touches
// the user's own files. Called by the test mains before anything else runs.
void isolateHome();
void removeHome();
// The temporary folder that stands for the user's home.
QString homePath();
// A store in the temporary home that texts read their language from while no
// model is bound; tests without a model choose the language there.
vorodudov::DefaultsStore& languageStore();

}  // namespace tolvi::test
