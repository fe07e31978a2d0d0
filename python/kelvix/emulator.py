"""Control of the emulated instrument (libkvxhw.so, next to libkvx.so), for
demonstrations and test rigs without hardware: set a junction temperature,
open a thermocouple, choose the model (see the emulator's documentation for
the keys)."""

import ctypes
import os

from ._library import library


def _emulator():
    # The copy libkvx.so itself loaded: the one in its directory.
    here = os.path.dirname(library().path)
    paths = [os.path.join(here, name) for name in ("libkvxhw.so.2", "libkvxhw.so")]
    dll = ctypes.CDLL(next((p for p in paths if os.path.exists(p)), "libkvxhw.so.2"))
    dll.kvxhw_emu_set.argtypes = (ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p)
    dll.kvxhw_emu_set.restype = ctypes.c_int32
    dll.kvxhw_emu_reset.argtypes = ()
    dll.kvxhw_emu_reset.restype = None
    return dll


def set_property(resource, key, value):
    """Sets a property of the emulated instrument behind `resource`, for
    example set_property(r, "temperature.0", 100) for channel 1's junction."""
    status = _emulator().kvxhw_emu_set(resource.encode(), key.encode(), str(value).encode())
    if status < 0:
        raise ValueError(f"the emulated instrument refuses {key}={value} (status 0x{status & 0xFFFFFFFF:08X})")


def reset():
    """Forgets every emulated instrument and session."""
    _emulator().kvxhw_emu_reset()
