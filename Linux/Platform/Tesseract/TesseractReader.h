#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "Linux/Platform/Tesseract/TextReader.h"

namespace tesseract {
class TessBaseAPI;
}

namespace tolvi {

// Text recognition with Tesseract ("eng+kor", spaces between words kept), on
// one thread: Tesseract would otherwise start a pool of threads that stays
// for the life of the process. The engine and its language data are loaded at
// the first reading that finds something new to read, and given back after
// one that finds nothing new, and when the reader is destroyed. Built into
// the text recognition module only.
class TesseractReader final : public TextReader {
public:
    // `dataPath`: the folder holding the language data; empty for Tesseract's own.
    TesseractReader(QString languages, QString dataPath);
    ~TesseractReader() override;

    QStringList read(const QImage& picture, int maxLines, const std::atomic<bool>& stop) override;

    // Rows of a grey picture that hold text, top to bottom: each part's
    // first row and the row after its last.
    struct Rows {
        int top = 0;
        int bottom = 0;
    };
    static QList<Rows> textRows(const QImage& gray);

private:
    // A part of a reading: what it shows, as a key of its pixels, the lines
    // it gave, and the text of each line box read in it, under its own key.
    struct Part {
        quint64 key = 0;
        QStringList lines;
        QList<std::pair<quint64, QString>> read;
    };

    bool load();
    // Gives the engine and its language data back; `load()` starts it again.
    void unloadEngine();
    // The first `maxLines` lines of the rows from `top` to `bottom`, into `part`.
    void readPart(const QImage& gray, int top, int bottom, int maxLines, Part& part,
                  const std::atomic<bool>& stop);
    // The text of a line box the last reading read, by its key.
    std::optional<QString> seenLine(quint64 key) const;
    // Hands the engine one part of the picture; `part` lies inside it.
    void setImage(const QImage& gray, const QRect& part);
    // What `part` of the picture shows, as a key, for `maxLines` lines.
    static quint64 pictureKey(const QImage& gray, const QRect& part, int maxLines);

    QString languages_;
    QString dataPath_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool failed_ = false;
    // The parts of the last reading.
    QList<Part> seen_;
};

}  // namespace tolvi
