/*
 * Connects ModuleView to Qt's accessibility: once Install has registered the factory, Qt asks it
 * for an interface, whose text is read from the view at each call.
 */
#include "simulator/qt/ModuleViewAccessible.h"

#include "simulator/qt/ModuleView.h"

namespace veldrin::sim {

namespace {

QAccessibleInterface* ModuleViewFactory(const QString& key, QObject* object) {
    // The name check is what makes the cast below valid; null leaves other classes to Qt's other
    // factories.
    if (key != QLatin1StringView(ModuleView::staticMetaObject.className())) {
        return nullptr;
    }
    // Owned by Qt's accessibility cache, which deletes it with the view.
    return new ModuleViewAccessible(static_cast<ModuleView*>(object));
}

} // namespace

ModuleViewAccessible::ModuleViewAccessible(ModuleView* view)
    : QAccessibleWidget(view, QAccessible::StaticText) {}

QString ModuleViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
        return static_cast<const ModuleView*>(widget())->VisibleLines();
    }
    return QAccessibleWidget::text(kind);
}

void ModuleViewAccessible::Install() {
    QAccessible::installFactory(&ModuleViewFactory);
}

} // namespace veldrin::sim
