#pragma once

#include <QCheckBox>

namespace tolvi {

// The on/off control of the settings: a small capsule with a knob, clay when
// on. A check box underneath, so it keeps the check box's keyboard handling
// and accessibility (role, name, checked state).
class FormSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit FormSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace tolvi
