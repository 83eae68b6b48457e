# The folders' layers, bottom to top, in the order of README.md's layout
# table: a folder and its floor. A file may include from its own floor and
# from the floors below, never from one above. Sourced by
# check-include-layers.sh, which also checks README.md against this order.
layer_table=(
    "driver 1 the display driver"
    "platform/linux 2 the platform"
    "platform/windows 2 the platform"
    "sim 2 the emulated module"
    "virtualport 2 the virtual port"
    "panel/core 3 the panel core"
    "panel/icon 3 the panel core"
    "panel/qt 4 a window"
    "panel/win32 4 a window"
    "veldrin 5 a program"
    "simulator 5 a program"
    "bench 5 a program"
    "portlibs 5 a program"
    "tests 6 the tests"
)
