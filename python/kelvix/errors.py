"""The one exception class of the package, and the status check."""

import warnings


class KelvixError(Exception):
    """A driver call failed: `status` is the ViStatus (a negative int),
    `description` the driver's full error text, `function` the C function."""

    def __init__(self, function, status, description):
        self.function = function
        self.status = status
        self.description = description
        super().__init__(f"{function} failed with status 0x{status & 0xFFFFFFFF:08X}: {description}")


class KelvixWarning(UserWarning):
    """A driver call succeeded with a warning status."""


def check(lib, vi, function, status):
    """Raises KelvixError for a negative status, warns for a positive one."""
    if status == 0:
        return status
    text = lib.error_text(vi, status)
    if status < 0:
        raise KelvixError(function, status, text)
    warnings.warn(KelvixWarning(f"{function}: status 0x{status:08X}: {text}"), stacklevel=3)
    return status
