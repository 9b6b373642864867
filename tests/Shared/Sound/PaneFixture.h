#pragma once

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "Shared/Design/ReduceMotion.h"
#include "tests/Shared/Sound/CoverFixture.h"
#include "tests/support/FontWarmUp.h"

namespace tolvi::test {

// The sound views on a model over covers, drawn offscreen. Motion is on
// unless a test turns it off.
class PaneFixture : public CoverFixture {
public:
    void SetUp() override {
        CoverFixture::SetUp();
        warmUpFonts();
        motion(true);
    }
    void TearDown() override {
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
        CoverFixture::TearDown();
    }

    static void motion(bool on) {
        qputenv(ReduceMotion::environmentVariable, on ? "0" : "1");
        ReduceMotion::setPortal(nullptr);
    }

    // Every accessible element below `root`, depth first.
    static QList<QAccessibleInterface*> descendants(QAccessibleInterface* root) {
        QList<QAccessibleInterface*> list;
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            if (!child) continue;
            list << child << descendants(child);
        }
        return list;
    }
    static QStringList names(QAccessibleInterface* root) {
        QStringList list;
        for (QAccessibleInterface* a : descendants(root)) list << a->text(QAccessible::Name);
        return list;
    }
    static QAccessibleInterface* named(QAccessibleInterface* root, const QString& name) {
        for (QAccessibleInterface* a : descendants(root)) {
            if (a->text(QAccessible::Name) == name) return a;
        }
        return nullptr;
    }

    // Shows `widget` as a window of `size` and waits until it is laid out and
    // its covers, decoded in the background, are there.
    static void present(QWidget& widget, QSize size) {
        widget.resize(size);
        widget.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(settleCovers());
        QCoreApplication::processEvents();
    }
};

}  // namespace tolvi::test
