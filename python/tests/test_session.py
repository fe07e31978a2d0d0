"""The kelvix package against the emulated instrument, simulated, and on
its error paths."""

import itertools
from pathlib import Path

import numpy as np
import pytest

import kelvix
from kelvix import EuConversion, KelvixError, TemperatureUnits, emulator

_names = itertools.count()


@pytest.fixture
def resource():
    """A fresh emulated instrument under a virtual clock (timed acquisitions
    run at once and exactly), with fixed cold-junction sensors."""
    name = f"TCPIP0::pytest-{next(_names)}::INSTR"
    emulator.set_property(name, "clock", "virtual")
    emulator.set_property(name, "cjc_temperature", 25)
    return name


def test_timed_acquisition_reads_the_known_junction_temperatures(resource):
    known = {1: 100.0, 2: 250.0, 5: -40.0, 12: 0.0}
    for channel, temperature in known.items():
        emulator.set_property(resource, f"temperature.{channel - 1}", temperature)
    with kelvix.Session(resource) as session:
        session.configure_channels("1-2,5,12", EuConversion.TYPE_K)
        data = session.acquire(scans=6, interval=0.5, cjc=True)
    assert data.readings.shape == (6, 4) and data.readings.dtype == np.float64
    np.testing.assert_allclose(data.readings, np.tile(list(known.values()), (6, 1)), atol=0.05)
    assert list(data.channels) == [1, 2, 5, 12]
    assert data.cjc.shape == (6, 12)
    np.testing.assert_allclose(data.cjc, 25.0, atol=0.01)
    np.testing.assert_allclose(np.diff(data.start_times), 0.5, atol=1e-6)
    assert data.units == "degC"


def test_fahrenheit_and_no_cjc(resource):
    emulator.set_property(resource, "temperature.2", 100)
    with kelvix.Session(resource) as session:
        session.configure_channels(3, EuConversion.TYPE_K)
        data = session.acquire(scans=2, interval=0.1, units=TemperatureUnits.FAHRENHEIT)
    np.testing.assert_allclose(data.readings[:, 0], 212.0, atol=0.1)
    assert data.cjc is None and data.units == "degF"


def test_simulated_session_needs_no_instrument():
    with kelvix.Session("SimulatedKelvix", simulate=True) as session:
        assert session.get_attribute("simulate") is True
        session.configure_channels(range(1, 9), EuConversion.TYPE_J)
        data = session.acquire(scans=3, interval=0.01)
    assert data.readings.shape == (3, 8)


def test_attributes_by_name_with_their_types_and_enums(resource):
    with kelvix.Session(resource) as session:
        session.configure_channels("1-4", EuConversion.TYPE_K)
        session.set_attribute("channel_conversion", EuConversion.TYPE_T, rep_cap="Channel1-Channel2")
        assert session.get_attribute("channel_conversion", 2) is EuConversion.TYPE_T
        assert session.get_attribute("KVX_ATTR_CHANNEL_CONVERSION", "Channel3") is EuConversion.TYPE_K
        session.set_attribute("trigger_timer_interval", 0.25)
        assert session.get_attribute("trigger_timer_interval") == pytest.approx(0.25)
        assert session.get_attribute("instrument_manufacturer")
        assert session.get_attribute("serial_number").startswith("KX")
        with pytest.raises(KeyError, match="instrument_model"):
            session.get_attribute("no_such_attribute")

def test_package_version_is_the_driver_version():
    pyproject = (Path(__file__).parents[1] / "pyproject.toml").read_text()
    assert f'version = "{kelvix.__version__}"' in pyproject
    assert kelvix.driver_revision().startswith(kelvix.__version__ + ".")


def test_failures_raise_one_exception_with_status_and_full_text(resource):
    with pytest.raises(KelvixError) as opening:
        kelvix.Session("not a resource name")
    assert opening.value.status < 0 and opening.value.function == "kvx_InitWithOptions"
    assert opening.value.description

    with kelvix.Session(resource) as session:
        session.configure_channels("1-2")
        with pytest.raises(KelvixError) as bad_value:
            session.configure_channels("1-2", conversion=42)
        # The invalid-value error names the method and parameter in its full text.
        assert bad_value.value.status & 0xFFFFFFFF == 0xBFFA0010
        assert "42" in bad_value.value.description and "Conversion" in bad_value.value.description
        with pytest.raises(KelvixError) as read_only:
            session.set_attribute("scan_count", 3)
        assert read_only.value.status & 0xFFFFFFFF == 0xBFFA000D
        assert "read-only" in read_only.value.description
    with pytest.raises(ValueError, match="closed"):
        session.configure_channels(1)


@pytest.mark.parametrize("text, numbers", [
    ("1-3,12", [1, 2, 3, 12]),
    ("5, 2-3, 3", [2, 3, 5]),
    (range(40, 43), [40, 41, 42]),
    (7, [7]),
])
def test_channel_lists(text, numbers):
    assert kelvix.parse_channels(text) == numbers


@pytest.mark.parametrize("bad", ["", "1-", "4-2", "0", "52", "a"])
def test_bad_channel_lists_are_refused_before_the_driver(bad):
    with pytest.raises(ValueError):
        kelvix.parse_channels(bad)
