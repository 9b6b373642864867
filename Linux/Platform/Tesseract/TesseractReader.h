#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <memory>

#include "Linux/Platform/Tesseract/TextReader.h"

namespace tesseract {
class TessBaseAPI;
}

namespace tolvi {

// Text recognition with Tesseract ("eng+kor", spaces between words kept), on
// one thread: Tesseract would otherwise start a pool of threads that stays
// for the life of the process. The engine and its language data are loaded at
// the first reading and given back when the reader is destroyed. Built into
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
    bool load();
    // The first `maxLines` lines of the rows from `top` to `bottom`.
    QStringList readPart(const QImage& gray, int top, int bottom, int maxLines,
                         const std::atomic<bool>& stop);
    // Hands the engine one part of the picture; `part` lies inside it.
    void setImage(const QImage& gray, const QRect& part);

    QString languages_;
    QString dataPath_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool failed_ = false;
};

}  // namespace tolvi
