#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace tolvi::test {

// Every shown label under `root` that wraps is as tall as its text at the
// width it was given: a layout that took a fixed height cuts the last lines.
inline void expectWrappedLabelsFit(const QWidget& root) {
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisibleTo(&root) || label->text().isEmpty()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "\"" << label->text().toStdString() << "\" at " << label->width() << " px";
    }
}

}  // namespace tolvi::test
