#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>

#include <QTemporaryDir>
#include <QToolBar>

#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"
#include "Shared/Design/AppStyle.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Theme.h"
#include "tests/support/FakePortalSettings.h"

namespace tolvi {
namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");

class AppearanceTest : public ::testing::Test {
protected:
    test::FakePortalSettings portal;
    QTemporaryDir dir;
    vorodudov::DefaultsStore store{dir.filePath("defaults.sqlite3")};
    vorodudov::Setting<QString> stored{store, vorodudov::keys::appearance};

    void SetUp() override { Appearance::setStore(&store); }
    void TearDown() override {
        Appearance::setPortal(nullptr);
        Appearance::setStore(nullptr);
        ReduceMotion::setPortal(nullptr);
        qunsetenv(ReduceMotion::environmentVariable);
        Appearance::apply(QStringLiteral("light"));
    }
};

TEST_F(AppearanceTest, ChoiceAndDesktopSchemeDecideDarkness) {
    struct Case {
        std::optional<QString> stored;  // "native.appearance"
        std::optional<QString> given;   // apply()'s argument
        std::optional<uint> scheme;     // the portal's color-scheme
        bool dark;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},  // nothing anywhere: light
        {std::nullopt, std::nullopt, 1u, true},             // absent reads "system"
        {std::nullopt, std::nullopt, 2u, false},
        {std::nullopt, std::nullopt, 0u, false},
        {"dark", std::nullopt, 2u, true},  // the stored choice beats the desktop
        {"light", std::nullopt, 1u, false},
        {"system", std::nullopt, 1u, true},
        {"dark", "light", 1u, false},  // a given name beats the stored one
        {std::nullopt, "dark", std::nullopt, true},
        {std::nullopt, "anything", 1u, true},
        {std::nullopt, "system", 7u, false},  // an unknown scheme: no preference
    };
    for (const Case& c : cases) {
        portal.values.clear();
        if (c.scheme) portal.values.insert({kAppearance, "color-scheme"}, *c.scheme);
        if (c.stored) {
            stored.set(*c.stored);
        } else {
            stored.remove();
        }
        Appearance::setPortal(&portal);
        Appearance::apply(c.given);
        EXPECT_EQ(Appearance::isDark(), c.dark)
            << c.stored.value_or("-").toStdString() << " " << c.given.value_or("-").toStdString()
            << " " << c.scheme.value_or(99);
        EXPECT_EQ(Theme::isDark(QApplication::palette()), c.dark);
        EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), DezedEdire::clay());
        const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
        ASSERT_TRUE(style && AppStyle::isApplicationStyle());
        EXPECT_EQ(style->baseStyle()->name(), "fusion");
    }
}

// Whether an image plugin (Qt's JPEG, GIF, ICO, SVG... readers) is mapped.
bool imagePluginMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// A toolbar gets its overflow arrows in every size Qt ships, without
// loading an image plugin for them.
TEST_F(AppearanceTest, AToolBarLoadsNoImagePlugin) {
    Appearance::apply(QStringLiteral("light"));
    if (imagePluginMapped()) GTEST_SKIP() << "an earlier test in this process loaded one";
    ASSERT_TRUE(AppStyle::isApplicationStyle());
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        for (const auto arrow :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon icon = QApplication::style()->standardIcon(arrow, &option);
            EXPECT_GE(icon.availableSizes().size(), 3) << arrow << " " << direction;
        }
    }
    QToolBar bar;
    bar.addAction(QStringLiteral("One"));
    EXPECT_FALSE(imagePluginMapped());
}

TEST_F(AppearanceTest, SystemFollowsTheDesktopAsItChanges) {
    Appearance::setPortal(&portal);
    Appearance::apply(QStringLiteral("system"));
    ASSERT_FALSE(Appearance::isDark());
    QSignalSpy dark(&Appearance::instance(), &Appearance::darkChanged);
    QSignalSpy scheme(&Appearance::instance(), &Appearance::colorSchemeChanged);

    portal.set(kAppearance, "color-scheme", 1u);
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(Qt::white));
    portal.set(kAppearance, "color-scheme", 1u);  // no change, no news
    portal.set(kGnome, "color-scheme", 2u);       // another group
    portal.set(kAppearance, "color-scheme", 2u);
    EXPECT_FALSE(Appearance::isDark());
    EXPECT_EQ(Appearance::colorScheme(), Appearance::preferLight);
    EXPECT_EQ(dark.count(), 2);
    EXPECT_EQ(scheme.count(), 2);

    // A fixed choice ignores the desktop, but still knows its scheme.
    Appearance::apply(QStringLiteral("light"));
    portal.set(kAppearance, "color-scheme", 1u);
    EXPECT_FALSE(Appearance::isDark());
    EXPECT_EQ(Appearance::colorScheme(), Appearance::preferDark);
    // Back to "system": dark at once.
    Appearance::apply(QStringLiteral("system"));
    EXPECT_TRUE(Appearance::isDark());
    // Without a store nothing is stored: the desktop decides.
    stored.set(QStringLiteral("light"));
    Appearance::setStore(nullptr);
    Appearance::apply();
    EXPECT_TRUE(Appearance::isDark());
    // The portal goes away: light.
    Appearance::setPortal(nullptr);
    EXPECT_FALSE(Appearance::isDark());
}

TEST_F(AppearanceTest, PalettesShareTheAccentAndDifferInText) {
    const QPalette light = Appearance::palette(false), dark = Appearance::palette(true);
    EXPECT_EQ(light.color(QPalette::Highlight), DezedEdire::clay());
    EXPECT_EQ(dark.color(QPalette::Highlight), DezedEdire::clay());
    EXPECT_EQ(Theme::primary(light), QColor(Qt::black));
    EXPECT_EQ(Theme::primary(dark), QColor(Qt::white));
    EXPECT_EQ(Theme::secondary(light), QColor::fromRgbF(0, 0, 0, 0.5));
    EXPECT_EQ(Theme::tertiary(dark), QColor::fromRgbF(1, 1, 1, 0.25));
    EXPECT_EQ(Theme::textBackground(light), QColor(Qt::white));
    EXPECT_LT(Theme::textBackground(dark).lightness(), 60);
    EXPECT_FALSE(Theme::isDark(light));
    EXPECT_TRUE(Theme::isDark(dark));
}

TEST_F(AppearanceTest, PaletteColoursAreFixed) {
    EXPECT_EQ(DezedEdire::clay(), QColor(172, 112, 80));
    EXPECT_EQ(DezedEdire::sand(), QColor(204, 150, 116));
    EXPECT_EQ(DezedEdire::clayOnArt(), QColor(240, 196, 166));
    EXPECT_EQ(DezedEdire::forest(), QColor(82, 107, 89));
    EXPECT_EQ(DezedEdire::sage(), QColor(110, 135, 118));
    EXPECT_EQ(DezedEdire::sageOnArt(), QColor(170, 210, 180));
}

TEST_F(AppearanceTest, ReduceMotionFollowsGnomeAndKdeAndTheEnvironmentWins) {
    struct Case {
        std::optional<QVariant> gnome;
        std::optional<QVariant> kde;
        const char* env;  // nullptr: unset
        bool reduced;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, nullptr, false},
        {false, std::nullopt, nullptr, true},
        {true, std::nullopt, nullptr, false},
        {std::nullopt, 0.0, nullptr, true},
        {std::nullopt, 0.5, nullptr, false},
        {true, 0.0, nullptr, true},
        {false, std::nullopt, "0", false},
        {true, 1.0, "1", true},
        {true, 1.0, "yes", false},  // only 1 and 0 decide
    };
    for (const Case& c : cases) {
        portal.values.clear();
        if (c.gnome) portal.values.insert({kGnome, "enable-animations"}, *c.gnome);
        if (c.kde) portal.values.insert({kKde, "AnimationDurationFactor"}, *c.kde);
        if (c.env) {
            qputenv(ReduceMotion::environmentVariable, c.env);
        } else {
            qunsetenv(ReduceMotion::environmentVariable);
        }
        ReduceMotion::setPortal(&portal);
        EXPECT_EQ(ReduceMotion::enabled(), c.reduced)
            << (c.gnome ? c.gnome->toString().toStdString() : "-") << " "
            << (c.kde ? c.kde->toString().toStdString() : "-") << " " << (c.env ? c.env : "-");
    }

    qunsetenv(ReduceMotion::environmentVariable);
    portal.values.clear();
    ReduceMotion::setPortal(&portal);
    QSignalSpy changed(&ReduceMotion::instance(), &ReduceMotion::changed);
    portal.set(kGnome, "enable-animations", false);
    portal.set(kKde, "AnimationDurationFactor", 0.0);
    portal.set(kGnome, "enable-animations", true);  // KDE still says no animations
    EXPECT_TRUE(ReduceMotion::enabled());
    portal.set(kKde, "AnimationDurationFactor", 1.0);
    EXPECT_FALSE(ReduceMotion::enabled());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toBool(), true);
    EXPECT_EQ(changed[1][0].toBool(), false);
}

}  // namespace
}  // namespace tolvi
