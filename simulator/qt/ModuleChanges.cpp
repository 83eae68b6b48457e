/*
 * Turns bursts of module changes into single Changed() signals. MarkChanged sets pending_ and
 * queues ChangedInFrame, which emits at once or, after PaceAtFrames, when pacer_ allows.
 * OperationFinished emits without waiting for either. All of them end in EmitChanged, which clears
 * pending_, so whichever comes first gives the signal.
 */
#include "simulator/qt/ModuleChanges.h"

#include "driver/HighResolutionCounter.h"
#include "module/EmulatedModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace veldrin::sim {

ModuleChanges::ModuleChanges(module::EmulatedModule& module, QObject* parent)
    : QObject(parent), module_(module) {
    module_.SetChangeListener([this] { MarkChanged(); });
}

ModuleChanges::~ModuleChanges() {
    // The listener holds this object's pointer, so it must not outlive it in the module.
    module_.SetChangeListener({});
}

void ModuleChanges::MarkChanged() {
    emit EachChange();
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &ModuleChanges::ChangedInFrame, Qt::QueuedConnection);
}

void ModuleChanges::PaceAtFrames(HighResolutionCounter& frameClock) {
    frameClock_ = &frameClock;
    frameClock.QueryPerformanceFrequency(&frameClockHertz_);
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        pacer_.Fire(NowNs());
        EmitChanged();
    });
}

std::int64_t ModuleChanges::NowNs() const {
    std::int64_t tick = 0;
    frameClock_->QueryPerformanceCounter(&tick);
    const std::int64_t hertz = std::max<std::int64_t>(frameClockHertz_, 1);
    // Split so that large ticks do not overflow: at 3 MHz, tick 7,500,000 gives 2 s plus 1,500,000
    // ticks, which make 500,000,000 ns.
    return tick / hertz * 1'000'000'000 + tick % hertz * 1'000'000'000 / hertz;
}

void ModuleChanges::ChangedInFrame() {
    if (frameClock_ == nullptr) {
        EmitChanged();
        return;
    }
    // Without this, a change already signalled by OperationFinished would still be counted by the
    // pacer.
    if (!pending_) {
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    pacer_.SetPeriod(FramePeriodNs(screen != nullptr ? screen->refreshRate() : 0));
    const FramePacer::Step step = pacer_.Change(NowNs());
    // A wait is rounded up: 4,200,000 ns starts the timer with 5 ms.
    if (step.drawNow) {
        frameTimer_->stop();
        EmitChanged();
    } else if (step.waitNs) {
        // Rounded up to the millisecond: the frame's end, never before it.
        frameTimer_->start(static_cast<int>((*step.waitNs + 999'999) / 1'000'000));
    }
}

void ModuleChanges::OperationFinished() {
    if (frameTimer_ != nullptr) {
        frameTimer_->stop();
    }
    EmitChanged();
}

void ModuleChanges::EmitChanged() {
    // The queued call finds nothing left when the operation's end came first.
    if (!pending_) {
        return;
    }
    pending_ = false;
    emit Changed();
}

} // namespace veldrin::sim
