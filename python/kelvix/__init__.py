"""Python interface to the Kelvix thermocouple and voltage scanner driver.

A Session is one instrument session of libkvx.so (its C interface, through
ctypes); use it as a context manager. Failures raise KelvixError with the
driver's status code and full error text."""

from ._generated import (ATTRIBUTES, Attribute, ChannelType, Detection, EuConversion, FilterFrequency,
                         ShieldGnd, TemperatureUnits)
from .errors import KelvixError, KelvixWarning
from . import emulator
from .session import Acquisition, Session, parse_channels

__version__ = "2.0.3"

__all__ = ["ATTRIBUTES", "Acquisition", "Attribute", "ChannelType", "Detection", "EuConversion", "FilterFrequency",
           "KelvixError", "KelvixWarning", "Session", "ShieldGnd", "emulator", "TemperatureUnits", "parse_channels",
           "driver_revision"]


def driver_revision():
    """The driver's revision text, read without a session."""
    from .session import read_string_attribute
    return read_string_attribute(0, ATTRIBUTES["specific_driver_revision"].id)
