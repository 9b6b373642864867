// With "Follow Device Language", a system language Tolvi has no texts for
// reads English with its plural forms, never a key; Korean stays Korean.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(FallbackLanguage, ViewsReadEnglishInEveryLanguageWithoutTexts) {
    const QStringList english = {"Off", "1 session · 0 min", "<13 s> focus · 1 app",
                                 "Baroque · 1 track", "Baroque · 2 tracks"};
    struct Case {
        const char* locale;
        QStringList expected;
    };
    const Case cases[] = {
        {"C.UTF-8", english},
        {"C", english},
        {"de_DE.UTF-8", english},
        {"fr_FR.UTF-8", english},
        {"pt_BR.UTF-8", english},
        {"en_GB.UTF-8", english},
        {"ko_KR.UTF-8",
         {QString::fromUtf8("끄기"), QString::fromUtf8("세션 1회 · 0분"),
          QString::fromUtf8("집중 <13 s> · 앱 1개"), QString::fromUtf8("바로크 · 1곡"),
          QString::fromUtf8("바로크 · 2곡")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.remove(name);
        env.insert("LANG", c.locale);
        probe.setProcessEnvironment(env);
        probe.start(VIEW_TEXTS_PROBE, {});
        ASSERT_TRUE(probe.waitForFinished(60000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
        lines.removeAll(QString());
        EXPECT_EQ(lines, c.expected);
    }
}

}  // namespace
