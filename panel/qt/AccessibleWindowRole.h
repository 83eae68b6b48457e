#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QWidget>

namespace veldrin {

// Makes assistive technology see every top-level widget of class Window as
// what it is on screen, a framed window: role Window, named by its title.
// Qt's own interface for a QWidget subclass reports a mere client area.
// Installing again changes nothing.
template <typename Window> void InstallAccessibleWindowRole() {
    QAccessible::installFactory([](const QString& key, QObject* object) -> QAccessibleInterface* {
        if (key != QLatin1StringView(Window::staticMetaObject.className())) {
            return nullptr;
        }
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow()) {
            return nullptr;
        }
        // Owned by Qt's accessibility cache, which deletes it with the widget.
        return new QAccessibleWidget(widget, QAccessible::Window);
    });
}

} // namespace veldrin
