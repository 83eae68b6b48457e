#!/usr/bin/env python3
"""Writes a text to the module over ppdev with fcntl.ioctl, as a Python
program for these modules does. Usage: ppdev-text.py TEXT"""
import fcntl
import os
import struct
import sys
import time

# <linux/ppdev.h>: _IO('p', 0x8b) and _IOW('p', n, unsigned char).
PPCLAIM = 0x708B
PPRELEASE = 0x708C
PPWCONTROL = 0x40017084
PPWDATA = 0x40017086

port = os.open("/dev/parport0", os.O_RDWR)


def write(request, value):
    fcntl.ioctl(port, request, struct.pack("B", value))


def send(data_register, byte, wait):
    rest, pulse = (0x0D, 0x0C) if data_register else (0x0F, 0x0E)
    write(PPWCONTROL, rest)
    write(PPWDATA, byte)
    write(PPWCONTROL, pulse)
    write(PPWCONTROL, rest)
    time.sleep(wait)


try:
    write(PPWDATA, 0)
    sys.exit("ppdev-text.py: PPWDATA before PPCLAIM went through")
except OSError as error:
    assert error.errno == 22, error

fcntl.ioctl(port, PPCLAIM)
for instruction, wait in ((0x38, 0.001), (0x38, 0.001), (0x0C, 0.001), (0x01, 0.003), (0x06, 0.001)):
    send(False, instruction, wait)
for character in sys.argv[1].encode():
    send(True, character, 0.001)
fcntl.ioctl(port, PPRELEASE)
os.close(port)
