#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QLabel>

#include "Shared/History/AppChips.h"
#include "tests/Shared/History/ViewFixture.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::FocusRecord;

namespace {

const QList<FocusRecord::Entry> kSeven = {
    {"Editor", 300},           {"Mail", 180}, {"Chat", 95},
    {"Browser", 45},           {"Music", 30}, {"Files", 20},
    {ActivityName::tolvi, 10},
};

struct ChipsOnBackdrop {
    ChipsOnBackdrop(bool dark, int width, QList<FocusRecord::Entry> apps, AppPalette palette)
        : backdrop(dark, QSize(width + 20, 30)),
          chips(new AppChips(std::move(apps), std::move(palette), &backdrop)) {
        chips->setGeometry(10, 5, width, chips->sizeHint().height());
        backdrop.show();
    }
    QStringList visibleNames() const {
        QStringList names;
        for (const AppChip* chip : chips->chips()) {
            if (chip->isVisibleTo(&backdrop)) names << chip->name();
        }
        return names;
    }
    QString overflow() const {
        return chips->overflowLabel()->isVisibleTo(&backdrop) ? chips->overflowLabel()->text()
                                                              : QString();
    }
    Backdrop backdrop;
    AppChips* chips;
};

qreal rowWidth(const AppChips& chips, int count, const QString& overflow) {
    qreal width = AppChips::kSpacing * (count - 1);
    for (int i = 0; i < count; ++i) width += chips.chips()[i]->idealWidth();
    if (!overflow.isEmpty())
        width += AppChips::kSpacing +
                 QFontMetricsF(AppChips::overflowFont()).horizontalAdvance(overflow);
    return width;
}

}  // namespace

class AppChipsView : public ViewTest {};

TEST_F(AppChipsView, ShowsTheChipsThatFitAndCountsTheRest) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        LanguageScope language(look.language);
        const AppPalette palette(QList<FocusRecord>{});
        ChipsOnBackdrop wide(look.dark, 600, kSeven, palette);
        const int four = int(std::ceil(rowWidth(*wide.chips, 4, "+3")));
        wide.chips->resize(four, wide.chips->height());
        QImage image = wide.backdrop.grabImage();
        saveShot(image, "app-chips-four" + look.suffix());
        EXPECT_EQ(wide.visibleNames(), (QStringList{"Editor", "Mail", "Chat", "Browser"}));
        EXPECT_EQ(wide.overflow(), "+3");

        // The first chip's dot in the application's colour, left of its name.
        const AppChip* first = wide.chips->chips().first();
        const QPoint dot = first->mapTo(&wide.backdrop, QPoint(3, first->height() / 2));
        EXPECT_TRUE(near(image.pixelColor(dot), palette["Editor"], 8));

        wide.chips->resize(four - 1, wide.chips->height());
        saveShot(wide.backdrop.grabImage(), "app-chips-three" + look.suffix());
        EXPECT_EQ(wide.visibleNames(), (QStringList{"Editor", "Mail", "Chat"}));
        EXPECT_EQ(wide.overflow(), "+4");

        // Not even one fits: the first shows, clipped; the row did not grow.
        wide.chips->resize(40, wide.chips->height());
        saveShot(wide.backdrop.grabImage(), "app-chips-clipped" + look.suffix());
        EXPECT_EQ(wide.visibleNames(), QStringList{"Editor"});
        EXPECT_EQ(wide.overflow(), "+6");
        EXPECT_EQ(wide.chips->width(), 40);
    }
}

TEST_F(AppChipsView, FiveAppsShowFourAndFourShowNoOverflow) {
    LanguageScope language("en");
    ChipsOnBackdrop five(false, 900, kSeven.mid(0, 5), AppPalette());
    EXPECT_EQ(five.visibleNames().size(), 4);
    EXPECT_EQ(five.overflow(), "+1");
    ChipsOnBackdrop four(false, 900, kSeven.mid(0, 4), AppPalette());
    EXPECT_EQ(four.visibleNames().size(), 4);
    EXPECT_EQ(four.overflow(), "");
    ChipsOnBackdrop none(false, 900, {}, AppPalette());
    EXPECT_TRUE(none.chips->chips().isEmpty());
    EXPECT_EQ(none.overflow(), "");
    EXPECT_EQ(none.chips->sizeHint().height(), 0);
}

TEST_F(AppChipsView, EachChipIsOneAccessibleTextOfNameAndTime) {
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ChipsOnBackdrop row(false, 900, kSeven, AppPalette());
        const bool en = QLatin1String(language) == QLatin1String("en");
        const QStringList expected =
            en ? QStringList{"Editor 5 min", "Mail 3 min", "Chat 1 min", "Browser 45 sec"}
               : QStringList{QString::fromUtf8("Editor 5분"), QString::fromUtf8("Mail 3분"),
                             QString::fromUtf8("Chat 1분"), QString::fromUtf8("Browser 45초")};
        for (int i = 0; i < 4; ++i) {
            QAccessibleInterface* chip =
                QAccessible::queryAccessibleInterface(row.chips->chips()[i]);
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->role(), QAccessible::StaticText);
            EXPECT_EQ(chip->text(QAccessible::Name), expected[i]);
        }
        QAccessibleInterface* more =
            QAccessible::queryAccessibleInterface(row.chips->overflowLabel());
        EXPECT_EQ(more->role(), QAccessible::StaticText);
        EXPECT_EQ(more->text(QAccessible::Name), "+3");
    }
}

TEST_F(AppChipsView, OutsideNamesStayPlainTextOnOneLine) {
    LanguageScope language("en");
    const QString longName(10000, QChar(u'W'));
    const QList<FocusRecord::Entry> names = {{"<b>bold</b>\nnext\tline\u2028end", 60},
                                             {"", 50},
                                             {QString::fromUtf8("مرحبا بالعالم"), 40},
                                             {QString::fromUtf8("👩‍💻 Dev"), 30},
                                             {"../..", 20},
                                             {longName, 10}};
    ChipsOnBackdrop row(false, 700, names, AppPalette());
    saveShot(row.backdrop.grabImage(), "app-chips-outside-names");
    const QList<AppChip*> chips = row.chips->chips();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0]->name(), "<b>bold</b> next line end");
    EXPECT_EQ(chips[1]->name(), "");
    EXPECT_EQ(chips[3]->name(), QString::fromUtf8("👩‍💻 Dev"));

    // Ten thousand characters: one chip, clipped.
    ChipsOnBackdrop huge(false, 300, {{longName, 10}, {"Mail", 5}}, AppPalette());
    saveShot(huge.backdrop.grabImage(), "app-chips-long-name");
    EXPECT_EQ(huge.visibleNames(), QStringList{longName});
    EXPECT_EQ(huge.overflow(), "+1");
    EXPECT_EQ(huge.chips->width(), 300);
}
