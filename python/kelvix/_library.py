"""Loads libkvx.so and declares the C functions the package calls."""

import ctypes
import ctypes.util
import os
from ctypes import POINTER, c_char_p, c_double, c_int32, c_uint16, c_uint32

ViSession = c_uint32
ViStatus = c_int32
ViInt32 = c_int32
ViBoolean = c_uint16
ViReal64 = c_double
ViAttr = c_uint32
PInt32 = POINTER(c_int32)
PReal64 = POINTER(c_double)

SONAME = "libkvx.so.2"

_PROTOTYPES = {
    "kvx_InitWithOptions": (c_char_p, ViBoolean, ViBoolean, c_char_p, POINTER(ViSession)),
    "kvx_close": (ViSession,),
    "kvx_reset": (ViSession,),
    "kvx_GetError": (ViSession, POINTER(ViStatus), ViInt32, c_char_p),
    "kvx_error_message": (ViSession, ViStatus, c_char_p),
    "kvx_ConfigureChannels": (ViSession, ViInt32, PInt32),
    "kvx_QueryChannels": (ViSession, ViInt32, PInt32, PInt32),
    "kvx_ConfigureChannelsConversions": (ViSession, ViInt32, PInt32, ViInt32),
    "kvx_ConfigureChannelsFilterFrequencies": (ViSession, ViInt32, PInt32, ViInt32),
    "kvx_ConfigureFIFOConfiguration": (ViSession, ViBoolean, ViBoolean, ViInt32, ViBoolean),
    "kvx_MeasurementInitiate": (ViSession,),
    "kvx_MeasurementAbort": (ViSession,),
    "kvx_FetchEx": (ViSession, ViInt32, ViInt32, ViInt32, PReal64, PInt32, ViInt32, PReal64, PInt32,
                    ViInt32, PReal64, PInt32, PInt32, PInt32),
    "kvx_GetAttributeViInt32": (ViSession, c_char_p, ViAttr, PInt32),
    "kvx_GetAttributeViReal64": (ViSession, c_char_p, ViAttr, PReal64),
    "kvx_GetAttributeViBoolean": (ViSession, c_char_p, ViAttr, POINTER(ViBoolean)),
    "kvx_GetAttributeViString": (ViSession, c_char_p, ViAttr, ViInt32, c_char_p),
    "kvx_SetAttributeViInt32": (ViSession, c_char_p, ViAttr, ViInt32),
    "kvx_SetAttributeViReal64": (ViSession, c_char_p, ViAttr, ViReal64),
    "kvx_SetAttributeViBoolean": (ViSession, c_char_p, ViAttr, ViBoolean),
    "kvx_SetAttributeViString": (ViSession, c_char_p, ViAttr, c_char_p),
}


def _candidates():
    explicit = os.environ.get("KELVIX_LIBRARY")
    if explicit:
        yield explicit
        return
    try:  # written when the package is installed with the driver's tree
        from . import _install
        yield os.path.normpath(os.path.join(os.path.dirname(__file__), _install.LIBDIR, SONAME))
    except ImportError:
        pass
    yield ctypes.util.find_library("kvx") or SONAME


class Library:
    """libkvx.so with its prototypes; `path` is the file that was loaded."""

    def __init__(self):
        errors = []
        for path in _candidates():
            try:
                self.dll = ctypes.CDLL(path)
                self.path = path
                break
            except OSError as e:
                errors.append(str(e))
        else:
            raise OSError("cannot load the Kelvix driver library: " + "; ".join(errors))
        for name, argtypes in _PROTOTYPES.items():
            function = getattr(self.dll, name)
            function.argtypes = argtypes
            function.restype = ViStatus

    def __getattr__(self, name):
        return getattr(self.dll, name)

    def error_text(self, vi, status):
        """The session's (vi 0: the thread's) last error text in full, or
        else the general text of the status."""
        code = ViStatus(0)
        needed = self.dll.kvx_GetError(vi, ctypes.byref(code), 0, None)
        if needed > 0:
            buffer = ctypes.create_string_buffer(needed)
            if self.dll.kvx_GetError(vi, ctypes.byref(code), needed, buffer) >= 0 and buffer.value:
                return buffer.value.decode("utf-8", "replace")
        buffer = ctypes.create_string_buffer(256)
        self.dll.kvx_error_message(vi, status, buffer)
        return buffer.value.decode("utf-8", "replace")


_library = None


def library():
    global _library
    if _library is None:
        _library = Library()
    return _library
