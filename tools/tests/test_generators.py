"""Tests of the code generators on a small IDL of their own: excerpts of what
they write, and the errors that stop the build."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import areagen  # noqa: E402
import frame_rules  # noqa: E402
import idl_parser  # noqa: E402
import idlgen  # noqa: E402

IDL = """
typedef [v1_enum, helpstring("Colour of a lamp")]
enum LampColourEnum { LampColourRed = 0, LampColourGreen = 2, LampColourBlue } LampColourEnum;

typedef [local, v1_enum] enum LampRoad { LampRoadOn = 0, LampRoadOff = 1 } LampRoad;
typedef [local] struct LampBuffer { double* data; LONG capacity; } LampBuffer;

[object, uuid(11111111-2222-3333-4444-555555555555), helpstring("A lamp")]
interface ILamp : IUnknown {
    [propget] HRESULT Brightness([out, retval] double* val);
    [propput] HRESULT Brightness([in] double val);
    [propput] HRESULT Level([in] long val);
    [propget] HRESULT Colour([out, retval] LampColourEnum* val);
    HRESULT Blink([in] long Times, [in] SAFEARRAY(long) Pattern);
};

[object, uuid(11111111-2222-3333-4444-666666666666), helpstring("A lamp, second edition")]
interface ILamp2 : ILamp {
    HRESULT Dim([out] long* Level, [out, retval] VARIANT_BOOL* val);
};

[object, uuid(11111111-2222-3333-4444-777777777777), helpstring("Lamps")]
interface ILamps : IUnknown {
    [propget] HRESULT Count([out, retval] long* val);
    [propget] HRESULT Name([in] long Index, [out, retval] BSTR* val);
    [propget] HRESULT Item([in] BSTR Name, [out, retval] ILamp** val);
    [propget] HRESULT Lamp([out, retval] ILamp** val);
};

[object, local, uuid(11111111-2222-3333-4444-888888888888)]
interface ILampRoad : IUnknown {
    HRESULT Run([in] LampRoad Road, [in] LampBuffer* Buffer, [out, retval] long* val);
};

[uuid(11111111-2222-3333-4444-999999999999), version(1.0), helpstring("Lamp library")]
library LampLib {
    [uuid(11111111-2222-3333-4444-AAAAAAAAAAAA), helpstring("Lamp Class"), progid("Lamp.Lamp.1")]
    coclass Lamp {
        [default] interface ILamp2;
        interface ILamp;
        interface ILamps;
    };
};
"""

RULES = """
preinit ILamp.Colour
stored ILamp.Brightness
fixed ILamp.Colour 2
range ILamp.put_Level 0 10
child ILamps.Lamp
collection ILamps Channel
runsas ILampRoad.Run Road LampRoadOn=ILamp.Blink LampRoadOff=ILamp2.Dim
"""

AREAS = """
area CLampArea driver/lamp_area.h ILamp2 ILampRoad
area CLampsArea driver/lamps_area.h ILamps
"""


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def generate(self, idl=IDL, rules=RULES):
        parsed = idl_parser.parse(idl)
        return idlgen.Gen(parsed, frame_rules.load(write(self.dir.name, "rules.txt", rules), parsed))

    def compose(self, areas=AREAS):
        parsed = idl_parser.parse(IDL)
        return areagen.Composer(parsed, areagen.load_areas(write(self.dir.name, "areas.txt", areas), parsed))

    def assertHas(self, text, *excerpts):
        for e in excerpts:
            self.assertIn(e, text)


class InterfaceCodeTest(GeneratorTest):
    def test_header_declares_enums_structs_interfaces_and_ids(self):
        h = self.generate().header()
        self.assertHas(h,
                       "enum LampColourEnum : std::int32_t {\n    LampColourRed = 0,\n    LampColourGreen = 2,\n"
                       "    LampColourBlue = 3,\n};",
                       "struct LampBuffer {\n    double* data;\n    LONG capacity;\n};",
                       "struct ILamp2 : public ILamp {\n    STDMETHOD(Dim)(LONG* Level, VARIANT_BOOL* val) PURE;\n};",
                       "STDMETHOD(Blink)(LONG Times, SAFEARRAY* Pattern) PURE;",
                       "extern const IID IID_ILampRoad;",
                       "KVX_DECLARE_INTERFACE_IID(ILamps, IID_ILamps);")
        self.assertNotIn("// \n", h, "declarations without a help string get no empty comment")

    def test_local_declarations_stay_out_of_the_type_library(self):
        src = self.generate().source()
        self.assertHas(src, "const IID IID_ILampRoad = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x88,",
                       'kTypeLibInterfaces, 3, kTypeLibCoclasses, 1}', '{"LampColourEnum", kLampColourEnumMembers, 3}')
        self.assertNotIn('{"ILampRoad"', src)
        self.assertNotIn('"LampRoad"', src)

    def test_each_rule_shapes_the_member_it_names(self):
        layers = self.generate().layers()
        self.assertHas(
            layers,
            # every member: frame, initialisation test, null tests, retval reset, operation
            "HRESULT hr = frame.Admit(false);\n        if (FAILED(hr)) return hr;\n"
            '        if (val == nullptr) return frame.NullPointer("val");\n        *val = 0.0;',
            'if (Pattern == nullptr) return frame.NullPointer("Pattern");',
            '{"*Pattern", kvx::com::ParamDir::In, VT_ARRAY | VT_I4}',
            # stored, fixed, preinit, range
            'if (frame.Simulating()) hr = kvx::com::SimulatedGet(frame, "ILamp.Brightness", val);',
            'if (frame.Simulating()) hr = kvx::com::SimulatedPut(frame, "ILamp.Brightness", val);',
            "HRESULT hr = frame.Admit(true);",
            "kvx::com::SimulatedFixed(val, static_cast<LampColourEnum>(2))",
            'if (frame.RangeChecking() && (val < 0 || val > 10)) hr = frame.InvalidValueInt("val", val);',
            # child and collection
            "static_cast<T*>(this)->QueryChildInterface(IID_ILamp, reinterpret_cast<void**>(val))",
            "return kvx::RepCapCount(static_cast<T*>(this)->Host(), kvx::RepCapKind::Channel, val);",
            "return kvx::RepCapItem(static_cast<T*>(this)->Host(), kvx::RepCapKind::Channel, Name, IID_ILamp, "
            "reinterpret_cast<void**>(val));",
            # the layer of an extending interface builds on its base's
            "class __ILamp2 : public __ILamp<T, Itf> {",
            "virtual HRESULT ILamp2_Dim(LONG*, VARIANT_BOOL*) { return E_NOTIMPL; }")
        self.assertNotIn("virtual HRESULT ILamps_get_Lamp", layers)

    def test_runsas_enters_the_frame_as_the_member_named(self):
        layers = self.generate().layers()
        self.assertHas(layers,
                       "case LampRoadOn: info = &kvx::gen::members::ILamp_Blink; break;",
                       "case LampRoadOff: info = &kvx::gen::members::ILamp2_Dim; break;",
                       "default: return E_INVALIDARG;",
                       'if (Buffer == nullptr) return frame.NullPointer("Buffer");',
                       # the trace sees the named member's parameters, without arrays
                       "case LampRoadOn: args[0] = &none; args[1] = &none; frame.OpenTrace(*info, args); break;",
                       "case LampRoadOff: args[0] = &none; args[1] = val; frame.OpenTrace(*info, args); break;")


class GeneratorErrorTest(GeneratorTest):
    def test_unknown_parameter_type_stops_generation(self):
        bad = IDL.replace("[in] long Times", "[in] Widget Times")
        with self.assertRaises(SystemExit) as e:
            self.generate(idl=bad)
        self.assertIn("ILamp.Blink: unknown type Widget", str(e.exception))

    def test_rules_naming_what_the_idl_lacks_are_refused(self):
        cases = {
            "preinit ILamp.Glow": "ILamp declares no Glow",
            "stored ILampX.Brightness": "no interface ILampX",
            "range ILamp.Brightness 0 1": "range needs an integer put",
            "collection ILamp Channel": "ILamp has no collection member get_Count",
            "runsas ILampRoad.Run Road LampRoadUp=ILamp.Blink": "LampRoad has no LampRoadUp",
            "shine ILamp.Brightness": "unknown rule 'shine'",
        }
        for rule, message in cases.items():
            with self.subTest(rule=rule):
                with self.assertRaises(frame_rules.RuleError) as e:
                    self.generate(rules=rule)
                self.assertIn(message, str(e.exception))

    def test_idl_syntax_errors_name_their_line(self):
        with self.assertRaises(idl_parser.IdlError) as e:
            idl_parser.parse("interface ILamp : IUnknown {\n};")
        self.assertIn("has no uuid", str(e.exception))


class CompositionTest(GeneratorTest):
    def test_classes_compose_their_areas_and_map_every_interface(self):
        c = self.compose()
        self.assertHas(c.area_layers(),
                       "template <class A>\nclass CLampAreaLayers : public __ILamp2<A>, public __ILampRoad<A> {")
        classes = c.classes_header()
        self.assertHas(classes,
                       '#include "driver/lamp_area.h"',
                       "class LampAreas :\n    public CLampArea,\n    public CLampsArea {",
                       "explicit LampAreas(Host& host) : CLampArea(host), CLampsArea(host) {}",
                       # an extended interface is reached through the one its area implements
                       "{&IID_ILamp, &com::InterfaceOf<T, ILamp, ILamp2>},",
                       "{&IID_ILamps, &com::InterfaceOf<T, ILamps, ILamps>},",
                       # the module's own interface comes last
                       "{&IID_ILampRoad, &com::InterfaceOf<T, ILampRoad>},\n    };")

    def test_areas_that_do_not_cover_the_classes_exactly_are_refused(self):
        cases = {
            "area CLampArea a.h ILamp2": "coclass Lamp: no area implements ILamps",
            AREAS + "area CMore m.h ILamp": "ILamp is implemented by CLampArea already",
            AREAS + "area CMore m.h ILampShade": "no interface ILampShade in the IDL",
            "area CLampArea": "expected 'area CLASS HEADER INTERFACE...'",
        }
        for areas, message in cases.items():
            with self.subTest(areas=areas):
                with self.assertRaises(areagen.AreaError) as e:
                    self.compose(areas)
                self.assertIn(message, str(e.exception))


if __name__ == "__main__":
    unittest.main()
