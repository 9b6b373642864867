#pragma once

#include <functional>

namespace tolvi::test {

// Runs every test with an isolated home and ends the process with an explicit
// leak check and _Exit, so no library's teardown at exit can fail the run.
int runTests(int argc, char** argv, const std::function<void(int&, char**)>& makeApplication);

}  // namespace tolvi::test
