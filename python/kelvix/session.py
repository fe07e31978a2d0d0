"""A driver session: channels, timed acquisitions and attributes."""

import ctypes
import math
import re
from dataclasses import dataclass
from typing import Optional

import numpy as np

from ._generated import ATTRIBUTES, EuConversion, TemperatureUnits
from ._library import PInt32, PReal64, ViBoolean, ViInt32, ViReal64, ViSession, library
from .errors import check

CJC_SENSORS = 12
MAX_CHANNEL = 51


def parse_channels(channels):
    """Channel numbers, ascending and without repeats, from an int, an
    iterable of ints (a range) or a text such as "1-8,12"."""
    if isinstance(channels, int):
        numbers = [channels]
    elif isinstance(channels, str):
        numbers = []
        for part in channels.split(","):
            m = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+)\s*)?", part)
            if not m:
                raise ValueError(f"not a channel list: {channels!r} (write it like \"1-8,12\")")
            first, last = int(m.group(1)), int(m.group(2) or m.group(1))
            if last < first:
                raise ValueError(f"channel range {part.strip()!r} runs backwards")
            numbers.extend(range(first, last + 1))
    else:
        numbers = [int(n) for n in channels]
    if not numbers:
        raise ValueError("no channels given")
    for n in numbers:
        if not 1 <= n <= MAX_CHANNEL:
            raise ValueError(f"channel {n} is outside 1..{MAX_CHANNEL}")
    return sorted(set(numbers))


def _int_array(values):
    return (ctypes.c_int32 * len(values))(*values)


def _attribute(name):
    key = name.lower().removeprefix("kvx_attr_")
    try:
        return ATTRIBUTES[key]
    except KeyError:
        raise KeyError(f"no attribute {name!r}; the names are those of kvx.h's KVX_ATTR_* in lower case, "
                       f"for example 'instrument_model'") from None


def _rep_cap(rep_cap):
    # An int names an input channel by its number (1 is "Channel0").
    if isinstance(rep_cap, int):
        return f"Channel{rep_cap - 1}".encode()
    return (rep_cap or "").encode()


def read_string_attribute(vi, ident, rep_cap=b""):
    lib = library()
    needed = 256
    while True:
        buffer = ctypes.create_string_buffer(needed)
        status = lib.kvx_GetAttributeViString(vi, rep_cap, ident, needed, buffer)
        if status > needed:  # cut: the result is the size the text needs
            needed = status
            continue
        check(lib, vi, "kvx_GetAttributeViString", status if status < 0 else 0)
        return buffer.value.decode("utf-8", "replace")


@dataclass
class Acquisition:
    """The scans of a timed acquisition. `readings` is scans x channels (in
    the order of `channels`), `cjc` scans x 12 (None when not reported),
    `start_seconds` + `start_fractions` the start time of each scan on the
    instrument's clock, `start_times` their sum."""

    channels: np.ndarray
    readings: np.ndarray
    cjc: Optional[np.ndarray]
    start_seconds: np.ndarray
    start_fractions: np.ndarray
    units: str

    @property
    def scans(self):
        return self.readings.shape[0]

    @property
    def start_times(self):
        return self.start_seconds + self.start_fractions


class Session:
    """One instrument session. `resource` is an I/O resource descriptor or
    an IVI logical name; `simulate` uses the driver's simulation; `options`
    is the rest of the option string (for example "DriverSetup= Model=QN-2").

        with Session("TCPIP0::192.168.1.20::INSTR") as s:
            s.configure_channels("1-8", EuConversion.TYPE_K)
            data = s.acquire(scans=10, interval=0.5)
    """

    def __init__(self, resource, *, simulate=False, id_query=True, reset=True, options=""):
        self._lib = library()
        self._channels = []
        self._cjc = False
        self._units = TemperatureUnits.CELSIUS
        option_string = "Simulate=" + ("true" if simulate else "false") + (", " + options if options else "")
        vi = ViSession(0)
        status = self._lib.kvx_InitWithOptions(resource.encode(), bool(id_query), bool(reset),
                                               option_string.encode(), ctypes.byref(vi))
        check(self._lib, 0, "kvx_InitWithOptions", status)
        self.vi = vi.value

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        if getattr(self, "vi", 0):
            self._lib.kvx_close(self.vi)

    def close(self):
        if self.vi:
            vi, self.vi = self.vi, 0
            check(self._lib, vi, "kvx_close", self._lib.kvx_close(vi))

    def _call(self, name, *args):
        if not self.vi:
            raise ValueError("the session is closed")
        return check(self._lib, self.vi, name, getattr(self._lib, name)(self.vi, *args))

    # ---- channels
    def configure_channels(self, channels, conversion=None, filter_frequency=None):
        """Makes these channels the scan list and, when given, sets their
        conversion (EuConversion) and filter (FilterFrequency)."""
        numbers = parse_channels(channels)
        array = _int_array(numbers)
        self._call("kvx_ConfigureChannels", len(numbers), array)
        if conversion is not None:
            self._call("kvx_ConfigureChannelsConversions", len(numbers), array, int(conversion))
        if filter_frequency is not None:
            self._call("kvx_ConfigureChannelsFilterFrequencies", len(numbers), array, int(filter_frequency))
        self._channels = numbers

    @property
    def channels(self):
        """The scan list as the instrument holds it."""
        out = (ctypes.c_int32 * MAX_CHANNEL)()
        count = ViInt32(0)
        self._call("kvx_QueryChannels", MAX_CHANNEL, out, ctypes.byref(count))
        return list(out[:count.value])

    # ---- acquisition
    def acquire(self, scans, interval, *, cjc=False, units=TemperatureUnits.CELSIUS, timeout=10.0):
        """A timed acquisition: the instrument's timer starts one scan every
        `interval` seconds (the first at once) until `scans` are taken. Waits
        for them (at most the acquisition's length plus `timeout` seconds)
        and returns them as an Acquisition; a short acquisition returns the
        scans that came."""
        if scans < 1:
            raise ValueError("scans must be at least 1")
        channels = self.channels
        units = TemperatureUnits(units)
        self._call("kvx_ConfigureFIFOConfiguration", bool(cjc), True, int(units), True)
        self.set_attribute("trigger_source_timer", float(interval))
        self.set_attribute("lxisync_trigger_count", int(scans))
        self._call("kvx_MeasurementInitiate")
        width = len(channels) + (CJC_SENSORS if cjc else 0)
        seconds, fractions = np.zeros(scans), np.zeros(scans)
        samples = np.zeros((scans, width))
        got = 0
        wait = int(math.ceil(scans * interval + timeout))
        while got < scans:
            want = scans - got
            n_sec, n_frac, n_samples, actual, delivered = (ViInt32(0) for _ in range(5))
            self._call("kvx_FetchEx", wait, want, want, seconds[got:].ctypes.data_as(PReal64), ctypes.byref(n_sec),
                       want, fractions[got:].ctypes.data_as(PReal64), ctypes.byref(n_frac), want * width,
                       samples[got:].ctypes.data_as(PReal64), ctypes.byref(n_samples), ctypes.byref(actual),
                       ctypes.byref(delivered))
            if delivered.value == 0:
                break
            got += delivered.value
        if got < scans:
            self._call("kvx_MeasurementAbort")
        unit = "V" if all(self.get_attribute("channel_conversion", c) == EuConversion.VOLTAGE for c in channels) \
            else ("degC" if units == TemperatureUnits.CELSIUS else "degF")
        return Acquisition(np.array(channels), samples[:got, :len(channels)].copy(),
                           samples[:got, len(channels):].copy() if cjc else None,
                           seconds[:got].copy(), fractions[:got].copy(), unit)

    # ---- attributes
    def get_attribute(self, name, rep_cap=""):
        """An attribute by its name (kvx.h's KVX_ATTR_<NAME>, any case). For
        per-instance attributes `rep_cap` selects the instance: a name such
        as "Channel4" or "LXI0", or an int for an input channel number."""
        attribute = _attribute(name)
        selector = _rep_cap(rep_cap)
        if attribute.ctype == "ViString":
            return read_string_attribute(self.vi, attribute.id, selector)
        value = {"ViInt32": ViInt32, "ViReal64": ViReal64, "ViBoolean": ViBoolean}[attribute.ctype]()
        self._call("kvx_GetAttribute" + attribute.ctype, selector, attribute.id, ctypes.byref(value))
        if attribute.ctype == "ViBoolean":
            return bool(value.value)
        if attribute.enum is not None:
            try:
                return attribute.enum(value.value)
            except ValueError:
                return value.value
        return value.value

    def set_attribute(self, name, value, rep_cap=""):
        """Writes an attribute by its name; see get_attribute."""
        attribute = _attribute(name)
        if attribute.ctype == "ViString":
            value = str(value).encode()
        elif attribute.ctype == "ViReal64":
            value = float(value)
        else:
            value = int(value)
        self._call("kvx_SetAttribute" + attribute.ctype, _rep_cap(rep_cap), attribute.id, value)

    def reset(self):
        self._call("kvx_reset")
