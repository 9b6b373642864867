#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QTest>
#include <QTimeZone>
#include <memory>

#include "Core/FocusRecord.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/History/HistoryView.h"
#include "Shared/History/RecordList.h"
#include "Shared/Design/Appearance.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelFixture.h"

namespace tolvi::test {

// Dates in Kolkata, half an hour off GMT, so a day boundary taken in GMT shows.
inline const QTimeZone& pageZone() {
    static const QTimeZone zone("Asia/Kolkata");
    return zone;
}

inline vorodudov::Instant local(int y, int mo, int d, int h, int mi, int s = 0) {
    return vorodudov::Instant::fromDateTime(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s), pageZone()));
}

// The history page on a model of fakes whose stored records the test
// chooses, shown offscreen at 700 × 640 in Kolkata on 6 January 2025, 18:00.
class PageFixture : public ModelFixture {
public:
    void SetUp() override {
        warmUpFonts();
        clock.set(local(2025, 1, 6, 18, 0));
    }
    void TearDown() override {
        page.reset();
        model.reset();
    }

    // A finished record of `minutes` in `app`, with a time line.
    static vorodudov::FocusRecord finished(const QString& id, vorodudov::Instant start,
                                           double minutes, const QString& app = "Editor") {
        vorodudov::FocusRecord r(id, start);
        r.credit(app, start, start + minutes * 60);
        return r;
    }

    // The stored records; the session, the running record and the
    // recording switch of an earlier page in the same test are forgotten.
    void store(const QList<vorodudov::FocusRecord>& records) {
        for (const QString& key :
             {vorodudov::keys::session.key(), vorodudov::keys::activeRecord.key(),
              vorodudov::keys::recording.key()})
            ModelHarness::store->remove(key);
        ModelHarness::store->setData(vorodudov::keys::records.key(),
                                     vorodudov::FocusRecord::encodeList(records));
    }

    // The model on the stored records, and the page on it.
    HistoryView& open(const QList<vorodudov::FocusRecord>& records = {}, bool dark = false) {
        store(records);
        model = makeModel();
        page = std::make_unique<HistoryView>(*model, [this] { ++settingsOpened; });
        page->setPalette(Appearance::palette(dark));
        page->setTimeZone(pageZone());
        page->resize(700, 640);
        page->show();
        QApplication::processEvents();
        return *page;
    }

    // A running focus phase whose recorder writes `current`.
    void recordLive(const vorodudov::FocusRecord& current) {
        model->start();
        model->activityRecorder().setCurrent(current);
    }

    RecordList& list() { return *page->recordList(); }

    static void moveMouse(QWidget* widget, QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    std::unique_ptr<TolviModel> model;
    std::unique_ptr<HistoryView> page;
    int settingsOpened = 0;
};

}  // namespace tolvi::test
