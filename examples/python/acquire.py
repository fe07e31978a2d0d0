#!/usr/bin/env python3
"""The same acquisition as examples/c/acquire.c with the Python package:
eight type K channels, five scans a tenth of a second apart, printed.

    acquire.py [RESOURCE]"""

import sys

import kelvix
from kelvix import EuConversion, TemperatureUnits


def main(resource):
    try:
        with kelvix.Session(resource) as session:
            session.configure_channels(range(1, 9), EuConversion.TYPE_K)
            data = session.acquire(scans=5, interval=0.1, units=TemperatureUnits.CELSIUS)
            model = session.get_attribute("instrument_model")
    except kelvix.KelvixError as e:
        print(e, file=sys.stderr)
        return 1
    print(f"{model}: {data.scans} scans of {len(data.channels)} channels ({data.units})")
    times = data.start_times - data.start_times[0]
    for t, row in zip(times, data.readings):
        print(f"{t:.6f} " + " ".join(f"{v:.3f}" for v in row))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "TCPIP0::192.168.1.20::INSTR"))
