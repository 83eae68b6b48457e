// The glass painted again over its last drawing, cell by cell, shows what a
// fresh drawing of the whole glass shows, through every kind of change.
#include "simulator/core/GlassPixels.h"

#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

namespace veldrin::sim::glass {
namespace {

using module::fixture::ProgramBus;

void ExpectSameAsWhole(GlassPainter& painter, const module::EmulatedModule& module,
                       bool blinkBlockShown, const char* step) {
    const Pixels whole = GlassPixels(module, blinkBlockShown);
    const Pixels& kept = painter.Paint(module, blinkBlockShown);
    ASSERT_EQ(kept.size.width, whole.size.width) << step;
    ASSERT_EQ(kept.size.height, whole.size.height) << step;
    EXPECT_TRUE(kept.rgb == whole.rgb) << step;
}

TEST(GlassPainter, RepaintsOnlyWhatChangedAndMatchesAWholeDrawing) {
    ProgramBus bus(module::fixture::ModuleOn("winamp", 20, 4));
    GlassPainter painter;
    ExpectSameAsWhole(painter, bus.Module(), false, "at power-on");
    module::fixture::InitialiseByInstruction(bus, 0x38);
    ExpectSameAsWhole(painter, bus.Module(), false, "initialised");
    bus.Instruction(0x0F); // display, cursor and blink on
    bus.Text("Hello, glass");
    ExpectSameAsWhole(painter, bus.Module(), false, "text");
    ExpectSameAsWhole(painter, bus.Module(), true, "the blink's block");
    bus.Instruction(0x80 | 0x40); // line two
    bus.Text("second");
    ExpectSameAsWhole(painter, bus.Module(), false, "line two");
    bus.Instruction(0x18); // shift the display left
    ExpectSameAsWhole(painter, bus.Module(), false, "shifted");
    bus.Instruction(0x08); // display off
    ExpectSameAsWhole(painter, bus.Module(), false, "display off");
    bus.Instruction(0x0C);
    bus.Instruction(0x01); // clear
    bus.Wait(2'000'000);
    ExpectSameAsWhole(painter, bus.Module(), false, "cleared");
}

TEST(GlassPainter, AGlassOfAnotherSizeIsDrawnWhole) {
    // A one-line glass with the 5x10 font, drawn 5x11 tall, then a 40x2.
    ProgramBus small(module::fixture::ModuleOn("winamp", 16, 1));
    ProgramBus large(module::fixture::ModuleOn("winamp", 40, 2));
    GlassPainter painter;
    module::fixture::InitialiseByInstruction(small, 0x34);
    small.Text("5x10");
    ExpectSameAsWhole(painter, small.Module(), false, "one line");
    module::fixture::InitialiseByInstruction(large, 0x38);
    large.Text("two lines");
    ExpectSameAsWhole(painter, large.Module(), false, "another module");
}

} // namespace
} // namespace veldrin::sim::glass
