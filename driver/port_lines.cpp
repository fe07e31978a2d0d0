// The line objects of the two ports. A line is the bit (1 << position) of
// its port's masks; the port is reached as a COM interface of the line's
// driver object, so every read and write of a mask runs in the driver's
// own entry frame, nested in the line's.
#include <kvxcom/comptr.hpp>

#include "driver/channels_settings.h"
#include "driver/port_lines.h"
#include "driver/ports_area.h"

namespace kvx {
namespace {

// f(Port*) with the line's port interface of its driver object.
template <class Port, class F>
HRESULT WithPort(CRepCap& line, F f) noexcept {
    // The root is declared before the port pointer and so is destroyed after it: the port
    // reference is released first, while the driver object is still held.
    CHeldRoot root(line);
    if (root.Get() == nullptr) return line.Reporter().NotInitialized();
    com::ComPtr<Port> port;
    // The interface is asked for by IID, and the smart pointer releases the reference on every
    // return path. A failed query is returned as it is, and f is not called.
    HRESULT hr = root.Get()->QueryObjectInterface(com::IidOf<Port>(), reinterpret_cast<void**>(port.GetAddressOf()));
    if (FAILED(hr)) return hr;
    return f(port.Get());
}

LONG BitOf(const CRepCap& line) noexcept { return LONG{1} << line.Index(); }

// The calling convention is part of the pointer type: on 32-bit Windows a COM method is __stdcall,
// and a pointer declared without it would not match.
template <class Port>
using MaskGetter = HRESULT (STDMETHODCALLTYPE Port::*)(LONG*);
template <class Port>
using MaskSetter = HRESULT (STDMETHODCALLTYPE Port::*)(LONG);

template <class Port>
HRESULT ReadBit(CRepCap& line, MaskGetter<Port> get, VARIANT_BOOL* val) noexcept {
    return WithPort<Port>(line, [&](Port* port) noexcept {
        LONG mask = 0;
        HRESULT hr = (port->*get)(&mask);
        // The masked bit cannot be returned as it is, because VARIANT_TRUE is -1 and not the bit's
        // own value. On failure *val keeps what the caller had in it.
        if (SUCCEEDED(hr)) *val = (mask & BitOf(line)) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    });
}

// Read-modify-write of the line's bit: a failed read writes nothing, and
// so does a bit that already has the value. Only VARIANT_TRUE sets the bit.
template <class Port>
HRESULT WriteBit(CRepCap& line, MaskGetter<Port> get, MaskSetter<Port> put, VARIANT_BOOL val) noexcept {
    // `get` and `put` must name the same mask: the other lines' bits are written back as they were
    // read, so a mismatched pair would copy one mask over another.
    return WithPort<Port>(line, [&](Port* port) noexcept {
        LONG mask = 0;
        HRESULT hr = (port->*get)(&mask);
        if (FAILED(hr)) return hr;
        const LONG bit = BitOf(line);
        const LONG updated = val == VARIANT_TRUE ? (mask | bit) : (mask & ~bit);
        if (updated == mask) return S_OK;
        return (port->*put)(updated);
    });
}

// f(CPortsArea&, 0-based line number) for the limit-event flags, which the
// library keeps per line.
template <class F>
HRESULT WithPortsArea(CRepCap& line, F f) noexcept {
    CHeldRoot root(line);
    auto* ports = root.As<CPortsArea>();
    // A missing area gets the same answer that WithPort gives for a missing driver object, and f
    // is not called.
    if (ports == nullptr) return line.Reporter().NotInitialized();
    // The library counts lines from 0, so the index goes in unchanged, unlike the port's
    // limit-event methods, which take it plus one.
    return f(*ports, static_cast<ViInt16>(line.Index()));
}

HRESULT ReadLineFlag(CRepCap& line, ViStatus (*lib)(ViSession, ViInt16, ViBoolean*), VARIANT_BOOL* val) noexcept {
    return WithPortsArea(line, [&](CPortsArea& ports, ViInt16 number) noexcept {
        ViBoolean flag = VI_FALSE;
        // The library writes into a local, so a failed call cannot change the caller's value.
        HRESULT hr = ports.ConvertStatus(lib(ports.SessionHandle(), number, &flag));
        if (SUCCEEDED(hr)) *val = ClientFlag(flag);
        return hr;
    });
}

HRESULT WriteLineFlag(CRepCap& line, ViStatus (*lib)(ViSession, ViInt16, ViBoolean), VARIANT_BOOL val) noexcept {
    return WithPortsArea(line, [&](CPortsArea& ports, ViInt16 number) noexcept {
        // No read comes first: each line has its own flag in the library, so there are no
        // neighbouring bits to preserve.
        return ports.ConvertStatus(lib(ports.SessionHandle(), number, LibraryFlag(val)));
    });
}

using Bus = IKelvixTriggerBus;
using Dio = IKelvixDigitalIO;

}  // namespace

// ---- digital I/O lines ------------------------------------------------------------------------

HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_get_InputState(VARIANT_BOOL* val) {
    return ReadBit<Dio>(Host(), &Dio::get_InputState, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_get_OutputState(VARIANT_BOOL* val) {
    return ReadBit<Dio>(Host(), &Dio::get_OutputState, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_put_OutputState(VARIANT_BOOL val) {
    // Only the output mask is rewritten; whether the line is enabled is a bit of a separate mask
    // and stays as it is.
    return WriteBit<Dio>(Host(), &Dio::get_OutputState, &Dio::put_OutputState, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_get_OutputEnabled(VARIANT_BOOL* val) {
    return ReadBit<Dio>(Host(), &Dio::get_OutputEnabled, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_put_OutputEnabled(VARIANT_BOOL val) {
    return WriteBit<Dio>(Host(), &Dio::get_OutputEnabled, &Dio::put_OutputEnabled, val);
}

// The port's methods take the 1-based line number.
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_ConfigureLimitEvents(SAFEARRAY** LimitMasks) {
    // Line index 0 is passed as 1, and the port subtracts the one again before it calls the
    // library. Passing the bare index would address the line below.
    const LONG number = Host().Index() + 1;
    // The array is not checked here; the port's method refuses a null, wrongly typed or too long
    // one.
    return WithPort<Dio>(Host(),
                         [&](Dio* port) noexcept { return port->ConfigureChannelLimitEvents(number, LimitMasks); });
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_QueryLimitEvents(SAFEARRAY** val) {
    const LONG number = Host().Index() + 1;
    // On success the port destroys an array already held in *val and stores a new one, so *val
    // must be null or a valid array on entry.
    return WithPort<Dio>(Host(), [&](Dio* port) noexcept { return port->QueryChannelLimitEvents(number, val); });
}

HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_get_LimitEventInvert(VARIANT_BOOL* val) {
    return ReadLineFlag(Host(), kvxhw_get_dio_limit_event_invert, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_put_LimitEventInvert(VARIANT_BOOL val) {
    return WriteLineFlag(Host(), kvxhw_set_dio_limit_event_invert, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_get_LimitEventLatch(VARIANT_BOOL* val) {
    return ReadLineFlag(Host(), kvxhw_get_dio_limit_event_latch, val);
}
HRESULT CDigitalIOLine::IKelvixDigitalIOChannel_put_LimitEventLatch(VARIANT_BOOL val) {
    return WriteLineFlag(Host(), kvxhw_set_dio_limit_event_latch, val);
}

// ---- trigger bus lines ---------------------------------------------------------------------------

HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_get_InputState(VARIANT_BOOL* val) {
    return ReadBit<Bus>(Host(), &Bus::get_InputState, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_get_OutputEnabled(VARIANT_BOOL* val) {
    return ReadBit<Bus>(Host(), &Bus::get_OutputEnabled, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_put_OutputEnabled(VARIANT_BOOL val) {
    return WriteBit<Bus>(Host(), &Bus::get_OutputEnabled, &Bus::put_OutputEnabled, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_get_OutputState(VARIANT_BOOL* val) {
    return ReadBit<Bus>(Host(), &Bus::get_OutputState, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_put_OutputState(VARIANT_BOOL val) {
    return WriteBit<Bus>(Host(), &Bus::get_OutputState, &Bus::put_OutputState, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_get_WiredOrState(VARIANT_BOOL* val) {
    return ReadBit<Bus>(Host(), &Bus::get_WiredOrState, val);
}
HRESULT CTriggerBusLine::IKelvixTriggerBusChannel_put_WiredOrState(VARIANT_BOOL val) {
    return WriteBit<Bus>(Host(), &Bus::get_WiredOrState, &Bus::put_WiredOrState, val);
}

}  // namespace kvx
