#include "Shared/Settings/FormPicker.h"

#include <QAccessibleWidget>

#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {

class FormPickerAccessible : public QAccessibleWidget {
public:
    explicit FormPickerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        if (t == QAccessible::Name) return box->accessibleName();
        if (t == QAccessible::Value) return box->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            static_cast<QComboBox*>(widget())->showPopup();
    }
};

QAccessibleInterface* makeAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("tolvi::FormPicker") && object && object->isWidgetType())
        return new FormPickerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

FormPicker::FormPicker(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(makeAccessible);
        return true;
    }();
    (void)installed;
    setFont(uiFont(13));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

}  // namespace tolvi
