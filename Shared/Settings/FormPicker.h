#pragma once

#include <QComboBox>

namespace tolvi {

// A picker of the settings. Assistive technology hears it by its label (its
// accessible name) with the chosen row as its value; a plain combo box would
// give the chosen row as its name.
class FormPicker : public QComboBox {
    Q_OBJECT
public:
    explicit FormPicker(QWidget* parent = nullptr);
};

}  // namespace tolvi
