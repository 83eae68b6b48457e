#pragma once

#include <QWidget>

class QLabel;

namespace veldrin::sim {

class EmulatedModule;
class ModuleChanges;
class ModuleView;

// The simulated hardware beside the panel: a top-level window with the
// module's glass and one status line under it. It may be moved or closed
// without ending the program. Assistive technology sees it as a window.
class ModuleWindow : public QWidget {
    Q_OBJECT

public:
    ModuleWindow(const EmulatedModule& module, const ModuleChanges& changes,
                 QWidget* parent = nullptr);

    // Shows this window just below the panel once the panel is first shown,
    // so that a failed load, which never shows the panel, shows neither.
    void ShowBelowOnFirstShow(QWidget& panel);

    [[nodiscard]] QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void PlaceBelow(const QWidget& panel);

    const EmulatedModule& module_;
    ModuleView* view_;
    QLabel* status_;
    QWidget* panel_ = nullptr;
};

} // namespace veldrin::sim
