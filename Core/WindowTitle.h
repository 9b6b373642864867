#pragma once

#include <QString>
#include <optional>

namespace vorodudov {

// Cleans raw window titles into topics: the application's own name and the
// names of common browsers, editors and system indicators are stripped, and
// titles that say nothing (an empty tab, a settings window) are rejected.
class WindowTitle {
public:
    WindowTitle() = delete;

    // The topic of `title` shown by the application named `app`, at most 80
    // user-perceived characters; nothing when the title carries no topic.
    static std::optional<QString> topic(const QString& title, const QString& app);
};

}  // namespace vorodudov
