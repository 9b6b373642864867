#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

class AppLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { tolvi::test::languageStore().remove(AppLanguage::key); }
};

}  // namespace

TEST_F(AppLanguageTest, CurrentReadsTheStoreAtEveryCall) {
    auto& store = tolvi::test::languageStore();
    struct Case {
        std::optional<QString> stored;
        AppLanguage expected;
    };
    for (const Case& c :
         {Case{{}, AppLanguage::system}, Case{"system", AppLanguage::system},
          Case{"en", AppLanguage::en}, Case{"ko", AppLanguage::ko}, Case{"KO", AppLanguage::system},
          Case{"EN", AppLanguage::system}, Case{"korean", AppLanguage::system},
          Case{"", AppLanguage::system}, Case{" ko", AppLanguage::system}}) {
        if (c.stored) {
            store.setText(AppLanguage::key, *c.stored);
        } else {
            store.remove(AppLanguage::key);
        }
        EXPECT_EQ(AppLanguage::current(), c.expected) << c.stored.value_or("<none>").toStdString();
    }
    store.setInteger(AppLanguage::key, 3);  // not one of the raw values
    EXPECT_EQ(AppLanguage::current(), AppLanguage::system);
}

TEST_F(AppLanguageTest, RawValuesCodesAndLocales) {
    EXPECT_EQ(AppLanguage::allCases(),
              (QList<AppLanguage>{AppLanguage::system, AppLanguage::en, AppLanguage::ko}));
    for (AppLanguage l : AppLanguage::allCases()) {
        EXPECT_EQ(AppLanguage::fromRawValue(l.rawValue()), l);
    }
    EXPECT_FALSE(AppLanguage::fromRawValue("Ko"));
    EXPECT_EQ(AppLanguage(AppLanguage::en).code(), "en");
    EXPECT_EQ(AppLanguage(AppLanguage::ko).code(), "ko");
    EXPECT_EQ(AppLanguage(AppLanguage::ko).locale().language(), QLocale::Korean);
    EXPECT_EQ(AppLanguage(AppLanguage::en).locale().language(), QLocale::English);
    EXPECT_EQ(AppLanguage(AppLanguage::system).locale(), QLocale::system());
}

// The system language is read from the environment of a fresh process, as the
// platform caches it for the life of a process.
TEST_F(AppLanguageTest, SystemFollowsTheUsersPreferredLanguage) {
    struct Case {
        const char* systemLanguage;
        std::optional<QString> stored;
        QString focus;
    };
    const Case cases[] = {
        {"ko_KR.UTF-8", {}, QString::fromUtf8("집중")},
        {"ko_KR.UTF-8", "system", QString::fromUtf8("집중")},
        {"ko_KR.UTF-8", "en", "Focus"},  // an explicit choice wins
        {"en_US.UTF-8", "ko", QString::fromUtf8("집중")},
        {"fr_FR.UTF-8", {}, "Focus"},  // no localization the user prefers
        {"C", {}, "Focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemLanguage);
        auto& store = tolvi::test::languageStore();
        if (c.stored) {
            store.setText(AppLanguage::key, *c.stored);
        } else {
            store.remove(AppLanguage::key);
        }
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            env.insert(name, c.systemLanguage);
        }
        env.insert("TOLVI_PROBE_STORE", store.path());
        probe.setProcessEnvironment(env);
        probe.start(TEXT_PROBE, {"Focus", "Not translated."});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
        ASSERT_GE(lines.size(), 3) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(lines[0], c.focus);
        EXPECT_EQ(lines[1], "Not translated.");
        // The core tests link no application texts: the main bundle has no
        // localizations, so the system's code is English.
        EXPECT_EQ(lines[2], "code=en");
    }
}

TEST_F(AppLanguageTest, ABundleOffersTheLanguagesOfItsCatalogueFiles) {
    QTemporaryDir dir;
    for (const char* name : {"ko.qm", "en.qm", "readme.txt", "de.qm.orig", "fr.QM"}) {
        QFile file(dir.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("ja.qm"));
    EXPECT_EQ(Bundle(dir.path()).localizations(), QStringList({"en", "fr", "ko"}));
}

TEST_F(AppLanguageTest, BundleFallsBackToItselfWithoutTheLanguageFolder) {
    QTemporaryDir dir;
    const Bundle empty(dir.path());
    EXPECT_EQ(AppLanguage(AppLanguage::ko).bundle(empty), empty);
    EXPECT_EQ(AppLanguage(AppLanguage::system).bundle(empty), empty);
    EXPECT_EQ(empty.localizedString("Focus"), "Focus");

    // A catalogue file that cannot be opened counts as missing too.
    QFile broken(dir.path() + "/ko.qm");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a catalogue");
    broken.close();
    EXPECT_EQ(AppLanguage(AppLanguage::ko).bundle(Bundle(dir.path())), Bundle(dir.path()));

    const Bundle core = Bundle::core();
    EXPECT_EQ(AppLanguage(AppLanguage::ko).bundle(core).language(), "ko");
    EXPECT_EQ(AppLanguage(AppLanguage::en).bundle(core).language(), "en");
    EXPECT_EQ(AppLanguage(AppLanguage::system).bundle(core), core);
}

TEST_F(AppLanguageTest, MissingKeysShowTheEnglishSentence) {
    tolvi::test::languageStore().setText(AppLanguage::key, "ko");
    EXPECT_EQ(coreText("A sentence nobody translated."), "A sentence nobody translated.");
    EXPECT_EQ(coreText("Break"), QString::fromUtf8("휴식"));
}

TEST(Fill, PutsValuesInInOnePass) {
    struct Case {
        QString text;
        QStringList values;
        QString expected;
    };
    for (const Case& c : {
             Case{"Nicely done. Next up: %@.", {"Break"}, "Nicely done. Next up: Break."},
             Case{"%@ and %@", {"%@", "x"}, "%@ and x"},
             Case{"%@ then %@", {"%1", "%2$@"}, "%1 then %2$@"},
             Case{"%2$@ before %1$@", {"a", "b"}, "b before a"},
             Case{"100% done, %@", {"<b>bold</b>"}, "100% done, <b>bold</b>"},
             Case{"%@ %@ %@", {"only"}, "only  "},
             Case{"no values", {"unused"}, "no values"},
             Case{"%", {}, "%"},
             Case{"%5$@", {"a"}, ""},
             Case{"%0$@", {"a"}, "%0$@"},
             Case{"%99999999999$@", {"a"}, "%99999999999$@"},
             // Counted texts take their numbers the same way.
             Case{"%lld sessions · %lld min", {"2", "30"}, "2 sessions · 30 min"},
             Case{"%@ focus · %lld apps", {"5 min", "%lld"}, "5 min focus · %lld apps"},
             Case{"%2$lld of %1$lld", {"3", "9"}, "9 of 3"},
             Case{"%ll and %l", {"x"}, "%ll and %l"},
         }) {
        EXPECT_EQ(fill(c.text, c.values), c.expected) << c.text.toStdString();
    }
}
