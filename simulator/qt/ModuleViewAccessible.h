#pragma once

#include <QAccessibleWidget>

namespace veldrin::sim {

class ModuleView;

// The module's glass for assistive technology: static text whose name and
// value are the characters the module shows, one line per row, as
// veldrin-sim prints them. A screen reader reads the module as a sighted
// user reads the dots.
class ModuleViewAccessible : public QAccessibleWidget {
public:
    explicit ModuleViewAccessible(ModuleView* view);

    [[nodiscard]] QString text(QAccessible::Text kind) const override;

    // Makes Qt hand out this interface for every ModuleView; installing again
    // changes nothing.
    static void Install();
};

} // namespace veldrin::sim
