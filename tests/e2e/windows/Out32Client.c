/* out32-client: a plain C program of ours that drives an HD44780 module on
 * the parallel port through inpout32.dll, as any program of its users would:
 * the library loaded from the program's own folder, Out32 for every write,
 * Inp32 and DlPortReadPortUchar to read the registers back.
 *
 * It prints each call on its own line, "ROUTINE PORT VALUE" (decimal; for a
 * read the value it gave), then the answers of IsInpOutDriverOpen and
 * IsXP64Bit, and ends with status 0, or 1 when the library or a routine is
 * missing. The test judges the lines. */
#include <windows.h>

#include <stdio.h>

typedef void(WINAPI* Out32Routine)(short port, short value);
typedef short(WINAPI* Inp32Routine)(short port);
typedef void(WINAPI* WriteUcharRoutine)(USHORT port, UCHAR value);
typedef UCHAR(WINAPI* ReadUcharRoutine)(USHORT port);
typedef BOOL(WINAPI* QuestionRoutine)(void);

enum { DataPort = 0x378, StatusPort = 0x379, ControlPort = 0x37A };
/* E is control bit 0 inverted, RS bit 1 inverted, pin 16 bit 2. */
enum { InstructionRest = 0x0F, InstructionPulse = 0x0E, DataRest = 0x0D, DataPulse = 0x0C };

static Out32Routine out32;
static Inp32Routine inp32;

static void Out(short port, short value) {
    out32(port, value);
    printf("Out32 %d %d\n", port, value);
}

static void In(short port) {
    printf("Inp32 %d %d\n", port, inp32(port) & 0xFF);
}

/* The byte on the data lines, then E high and low with RS as asked, a
 * millisecond around each edge: far above the 37 us each takes. */
static void Send(short byte, short rest, short pulse) {
    Out(DataPort, byte);
    Sleep(1);
    Out(ControlPort, rest);
    Sleep(1);
    Out(ControlPort, pulse);
    Sleep(1);
    Out(ControlPort, rest);
    Sleep(1);
}

static void Instruction(short instruction) {
    Send(instruction, InstructionRest, InstructionPulse);
}

static void Text(const char* text) {
    for (; *text != '\0'; ++text) {
        Send((unsigned char)*text, DataRest, DataPulse);
    }
}

static FARPROC Routine(HMODULE library, const char* name) {
    FARPROC routine = GetProcAddress(library, name);
    if (routine == NULL) {
        fprintf(stderr, "out32-client: inpout32.dll has no %s\n", name);
    }
    return routine;
}

int main(void) {
    HMODULE library = LoadLibraryW(L"inpout32.dll");
    WriteUcharRoutine writeUchar;
    ReadUcharRoutine readUchar;
    QuestionRoutine driverOpen, xp64;
    if (library == NULL) {
        fprintf(stderr, "out32-client: inpout32.dll could not be loaded\n");
        return 1;
    }
    out32 = (Out32Routine)(void (*)(void))Routine(library, "Out32");
    inp32 = (Inp32Routine)(void (*)(void))Routine(library, "Inp32");
    writeUchar = (WriteUcharRoutine)(void (*)(void))Routine(library, "DlPortWritePortUchar");
    readUchar = (ReadUcharRoutine)(void (*)(void))Routine(library, "DlPortReadPortUchar");
    driverOpen = (QuestionRoutine)(void (*)(void))Routine(library, "IsInpOutDriverOpen");
    xp64 = (QuestionRoutine)(void (*)(void))Routine(library, "IsXP64Bit");
    if (!out32 || !inp32 || !writeUchar || !readUchar || !driverOpen || !xp64) {
        return 1;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);

    Sleep(50);         /* the module's power-up time, counted from the simulator's start */
    Instruction(0x38); /* 0 0 1 DL N F x x: 8-bit bus, two lines, 5x8 dots */
    Instruction(0x0C); /* 0 0 0 0 1 D C B: display on, no cursor */
    Instruction(0x01); /* clear display, 1.52 ms */
    Sleep(2);
    Instruction(0x06); /* 0 0 0 0 0 1 I/D S: increment, no shift */
    Text("Out32");
    Instruction(0xC0); /* DDRAM address 0x40: line two */
    Text("Inp32");

    In(DataPort);
    In(StatusPort);
    In(ControlPort);
    writeUchar(DataPort, 'x');
    printf("DlPortWritePortUchar %d %d\n", DataPort, 'x');
    printf("DlPortReadPortUchar %d %d\n", DataPort, readUchar(DataPort));

    /* Parked: data lines low, E low, RS at instruction, pin 16 low. */
    Out(DataPort, 0x00);
    Out(ControlPort, 0x0B);
    printf("IsInpOutDriverOpen %d\n", driverOpen() ? 1 : 0);
    printf("IsXP64Bit %d\n", xp64() ? 1 : 0);
    return 0;
}
