#include "Shared/Sound/SoundAccessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include "Shared/Sound/SoundButton.h"

namespace tolvi::SoundAccessibility {

namespace {

constexpr const char* kHidden = "tolviAccessibilityHidden";
constexpr const char* kContainerRole = "tolviAccessibleRole";

QList<QWidget*> shownChildren(const QWidget* parent) {
    QList<QWidget*> list;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || isHidden(child)) continue;
        list << child;
    }
    return list;
}

class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(shownChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> list = shownChildren(widget());
        if (index < 0 || index >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(
            shownChildren(widget()).indexOf(static_cast<QWidget*>(child->object())));
    }
};

class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(SoundButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    SoundButton* button() const { return static_cast<SoundButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return button()->accessibleValue();
        if (t == QAccessible::Name) return button()->accessibleName();
        if (t == QAccessible::Help || t == QAccessible::Description) return button()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isSelectable()) {
            s.selectable = true;
            s.selected = button()->isSelected();
        }
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("tolvi::SoundButton")) {
        return new ButtonAccessible(static_cast<SoundButton*>(widget));
    }
    // Painted titles read as text, named by what they show.
    if (className == QLatin1String("tolvi::FittedText")) {
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    }
    const QVariant role = widget->property(kContainerRole);
    if (role.isValid() && className == QLatin1String(object->metaObject()->className())) {
        return new ContainerAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void hide(QWidget* widget, bool hidden) {
    widget->setProperty(kHidden, hidden);
}

bool isHidden(const QWidget* widget) {
    return widget->isHidden() || widget->property(kHidden).toBool();
}

void makeContainer(QWidget* widget, QAccessible::Role role) {
    install();
    widget->setProperty(kContainerRole, static_cast<int>(role));
}

}  // namespace tolvi::SoundAccessibility
