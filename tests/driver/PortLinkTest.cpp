/*
 * Checks the lowest layer of the driver: the two strobes, the byte writes that put data out ahead
 * of them, parking, and what happens when the port writer throws. A strobe makes three control
 * writes, rest, pulse and rest, with a wait before, between and after them, so a whole byte costs
 * four port writes.
 */
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

namespace veldrin::testing {
namespace {

class PortLink : public ::testing::Test {
protected:
    DriverFixture fixture;
};

TEST_F(PortLink, StrobeInstructionPulsesEnableWithRegisterSelectAtInstruction) {
    Transcript expected = fixture.Expect();
    fixture.driver.StrobeInstruction();
    expected.Wait(40).Control(0x0F).Wait(40).Control(0x0E).Wait(40).Control(0x0F).Wait(40);
    ExpectWritten(fixture, expected);
}

// Data differs from instruction in bit 1 alone, 0x0D against 0x0F, while bit 0 drops for the pulse
// in both.
TEST_F(PortLink, StrobeDataPulsesEnableWithRegisterSelectAtData) {
    Transcript expected = fixture.Expect();
    fixture.driver.StrobeData();
    expected.Wait(40).Control(0x0D).Wait(40).Control(0x0C).Wait(40).Control(0x0D).Wait(40);
    ExpectWritten(fixture, expected);
}

TEST_F(PortLink, WriteInstructionPutsTheByteOnTheDataRegisterBeforeTheStrobe) {
    Transcript expected = fixture.Expect();
    fixture.driver.WriteInstruction(0x38);
    expected.Data(0x38).StrobeInstruction();
    ExpectWritten(fixture, expected);
}

TEST_F(PortLink, DataBytesGoOutUnchangedAndRestAtDataBetweenThem) {
    Transcript expected = fixture.Expect();
    fixture.driver.WriteDataByte(0x00);
    fixture.driver.WriteDataByte(0xFF);
    expected.Data(0x00).StrobeData().Data(0xFF).StrobeData();
    ExpectWritten(fixture, expected);
    EXPECT_EQ(fixture.port.Writes().size(), 8u);
}

TEST_F(PortLink, InstructionAfterCharacterMovesRegisterSelectWhileEnableStaysLow) {
    fixture.driver.WriteDataByte('A');
    Transcript expected = fixture.Expect();
    fixture.driver.WriteInstruction(0xC0);
    // The strobe's first write takes control from 0x0D to 0x0F with bit 0 still set, and enable
    // falls to its pulse value only one wait later, so register select has settled by then.
    expected.Instruction(0xC0);
    ExpectWritten(fixture, expected);
}

TEST_F(PortLink, ParkPortWritesDataLowThenParkValueWithNoWait) {
    // The second run starts from a port that is already parked and must still make both writes.
    for (int run = 0; run < 2; ++run) {
        Transcript expected = fixture.Expect();
        fixture.driver.ParkPort();
        expected.Data(0x00).Control(ControlPark);
        ExpectWritten(fixture, expected);
    }
}

TEST_F(PortLink, EveryStrobeSettingIsReadAtEachWait) {
    // The setting moves on at each of the strobe's writes: each wait must
    // take the value it holds then, not one read at the strobe's start.
    fixture.driver.StrobeDelayUs = 3;
    // The hook gets the number of writes already made and throws nothing here. It sets 5, 7 and 9
    // at the three control writes, which gives waits of 3, 5, 7 and 9 us.
    fixture.port.FailWith([this](std::size_t written) {
        fixture.driver.StrobeDelayUs = static_cast<std::int16_t>(5 + 2 * written);
    });
    Transcript expected = fixture.Expect();
    fixture.driver.StrobeData();
    expected.Wait(3).Control(0x0D).Wait(5).Control(0x0C).Wait(7).Control(0x0D).Wait(9);
    ExpectWritten(fixture, expected);
}

TEST_F(PortLink, PortWriterErrorAbandonsTheStrobe) {
    fixture.port.FailWith([](std::size_t written) {
        // Two writes are done, the data byte and the rest value, so the third, the enable pulse,
        // fails. Nothing is written after it, and the port stays at rest.
        if (written == 2) {
            throw std::runtime_error("port gone");
        }
    });
    EXPECT_THROW(fixture.driver.WriteInstruction(0x01), std::runtime_error);
    ASSERT_EQ(fixture.port.Writes().size(), 2u);
    EXPECT_EQ(fixture.port.Writes().back().value, ControlInstructionRest);
}

} // namespace
} // namespace veldrin::testing
