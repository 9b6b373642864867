#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "Shared/Engine/TextRecognizer.h"

class QThread;

namespace tolvi {

// Text recognition with Tesseract ("eng+kor", spaces between words kept) in a
// worker thread of low priority. The engine and its language data are loaded
// at the first recognition and given back by `unload()`, so they take memory
// only while screen details are on.
class TesseractRecognizer : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    // `dataPath`: the folder holding the language data; empty for Tesseract's own.
    explicit TesseractRecognizer(QString languages = QStringLiteral("eng+kor"),
                                 QString dataPath = QString(), QObject* parent = nullptr);
    // Waits for a recognition under way; its result is not delivered.
    ~TesseractRecognizer() override;

    void recognize(const QImage& picture, int maxLines, QObject* context, Done done) override;
    void unload() override;

private:
    struct Pending {
        QPointer<QObject> context;
        Done done;
    };
    class Worker;

    void deliver(std::uint64_t job, const QStringList& lines);

    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    QString languages_;
    QString dataPath_;
    bool mayBeLoaded_ = false;
    std::uint64_t nextJob_ = 0;
    QHash<std::uint64_t, Pending> pending_;
};

}  // namespace tolvi
