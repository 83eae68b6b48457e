# The folders' layers, bottom to top, in the order of README.md's layout
# table: a folder and its floor. A file may include from its own folder and
# from the floors below, never from one above nor from another folder of its
# own floor, so no program folder includes another and the virtual port's
# parts meet only through its wire formats. Sourced by
# check-include-layers.sh, which also checks README.md against this order.
layer_table=(
    "driver 1 the display driver"
    "platform/linux 2 the platform"
    "platform/windows 2 the platform"
    "module 2 the emulated module"
    "virtualport/wire 2 the virtual port's wire formats"
    "commandline 2 the option reader"
    "virtualport/ppdev 3 the virtual port"
    "virtualport/preload 3 the virtual port"
    "virtualport/windows-libraries 3 the virtual port"
    "virtualport/windows-server 3 the virtual port"
    "panel/core 3 the panel core"
    "panel/icon 3 the panel core"
    "check 3 the module check"
    "virtualport/linux-server 4 the virtual port's Linux server"
    "panel/qt 4 a window"
    "panel/win32 4 a window"
    "simulator/core 5 the simulator core"
    "simulator/qt 6 a simulator side"
    "simulator/win32 6 a simulator side"
    "veldrin 7 a program"
    "veldrin-sim 7 a program"
    "bench 7 a program"
    "tests 8 the tests"
)
