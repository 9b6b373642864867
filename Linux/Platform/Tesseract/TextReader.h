#pragma once

#include <QImage>
#include <QStringList>
#include <atomic>

namespace tolvi {

// What the text recognition module offers: one engine that reads the lines
// of a picture, used from one thread at a time.
class TextReader {
public:
    // Gives the engine's memory back.
    virtual ~TextReader() = default;

    // The first `maxLines` lines of `picture` in reading order; nothing when
    // the engine could not be started, or when `stop` (set from any thread)
    // became true meanwhile.
    virtual QStringList read(const QImage& picture, int maxLines,
                             const std::atomic<bool>& stop) = 0;
};

// The module's one entry point, by this name: a reader for `languages`
// ("eng+kor") with the language data in `dataPath` (null: the engine's own),
// or null.
using MakeTextReader = TextReader* (*)(const char* languages, const char* dataPath);
inline constexpr const char* kMakeTextReader = "tolvi_make_text_reader";

}  // namespace tolvi
