/*
 * Turns the XML of a configuration store into a Store, strictly: unknown attributes, unexpected
 * elements and stray text are errors. load_store_file reads the bytes under a size limit and
 * passes them to parse_store, which parses the XML and lets a Reader walk the tree into the model.
 * Sections are read in dependency order, because sessions and logical names hold pointers into
 * vectors that must be complete by then. The first error stops the walk, and its text is returned
 * in place of a store.
 */
#include "store_parser.hpp"

#include <pugixml.hpp>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <optional>

#include "utf8.hpp"

namespace kvx::iviconfig {
namespace {

// Structures inside structures are legal; this bounds the recursion that
// reads them.
constexpr int kMaxStructureDepth = 16;

// Walks the tree once and fills store_, which must outlive it. Methods signal failure by false or
// nullopt after recording the reason in error_; the store may then be half filled and has to be
// discarded.
class Reader {
public:
    explicit Reader(Store& store) : store_(store) {}

    bool read_root(const pugi::xml_document& doc);
    const std::string& error() const { return error_; }

private:
    // Keeps the first reason only, which is the one closest to the cause. It returns false so that
    // callers can write return fail(...).
    bool fail(pugi::xml_node at, const std::string& why) {
        if (error_.empty())
            error_ = "element <" + std::string(at.name()) + "> at offset " + std::to_string(at.offset_debug()) +
                     ": " + why;
        return false;
    }

    // Every attribute is known, appears once and holds valid UTF-8; the
    // element holds elements only (no text), all of which are named in
    // `children`.
    bool check_shape(pugi::xml_node n, std::initializer_list<std::string_view> attributes,
                     std::initializer_list<std::string_view> children);
    std::optional<std::string> text(pugi::xml_node n, const char* attribute, bool required, bool nonempty);
    std::optional<std::int32_t> integer(pugi::xml_node n, const char* attribute);
    std::optional<bool> boolean(pugi::xml_node n, const char* attribute, bool fallback);
    // A section element (HardwareAssets, ...) that may appear at most once.
    std::optional<pugi::xml_node> section(pugi::xml_node parent, const char* name);

    bool read_assets(pugi::xml_node root);
    bool read_modules(pugi::xml_node root);
    bool read_sessions(pugi::xml_node root);
    bool read_logical_names(pugi::xml_node root);
    bool read_components(pugi::xml_node container, std::vector<DataComponent>& out, int depth);
    bool read_component(pugi::xml_node n, DataComponent& out, int depth);
    bool read_virtual_names(pugi::xml_node session, std::vector<VirtualName>& out);
    bool read_range(pugi::xml_node n, VirtualRange& out);
    bool read_physical_names(pugi::xml_node module, std::vector<PhysicalName>& out);

    template <typename T>
    bool unique_names(pugi::xml_node section, const std::vector<T>& list);
    // Reads the optional section `name` of `parent`, which holds only
    // `item` elements, each appended to `out` by `read_item`; names in `out`
    // must then be unique.
    template <typename T, typename F>
    bool read_list(pugi::xml_node parent, const char* name, const char* item, std::vector<T>& out, F&& read_item);

    Store& store_;
    std::string error_;
};

bool one_of(std::string_view s, std::initializer_list<std::string_view> list) {
    for (auto item : list)
        if (item == s) return true;
    return false;
}

bool Reader::check_shape(pugi::xml_node n, std::initializer_list<std::string_view> attributes,
                         std::initializer_list<std::string_view> children) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        if (!one_of(a.name(), attributes)) return fail(n, std::string("unknown attribute '") + a.name() + "'");
        // The XML parser keeps repeated attributes, and a lookup by name would see only the first.
        // Comparing with the earlier ones finds the second copy.
        for (pugi::xml_attribute b = n.first_attribute(); b != a; b = b.next_attribute())
            if (std::string_view(a.name()) == b.name())
                return fail(n, std::string("attribute '") + a.name() + "' given twice");
        // The value readers below do not check the encoding themselves; they rely on this check
        // being made for the same element.
        if (!valid_utf8(a.value())) return fail(n, std::string("attribute '") + a.name() + "' is not valid UTF-8");
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        // With parse_default, comments and whitespace between elements do not become nodes, so
        // indentation does not trip this test.
        if (c.type() != pugi::node_element) return fail(n, "text is not allowed here");
        if (!one_of(c.name(), children)) return fail(n, std::string("unexpected element <") + c.name() + ">");
    }
    return true;
}

// nullopt means that an error was recorded. A missing optional attribute gives an empty string
// instead, and nonempty applies only to an attribute that is present.
std::optional<std::string> Reader::text(pugi::xml_node n, const char* attribute, bool required, bool nonempty) {
    pugi::xml_attribute a = n.attribute(attribute);
    if (!a) {
        if (required) fail(n, std::string("missing attribute '") + attribute + "'");
        return required ? std::nullopt : std::optional<std::string>(std::string());
    }
    std::string value = a.value();
    if (nonempty && value.empty()) {
        fail(n, std::string("attribute '") + attribute + "' is empty");
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> Reader::integer(pugi::xml_node n, const char* attribute) {
    auto s = text(n, attribute, true, true);
    if (!s) return std::nullopt;
    std::int32_t v = 0;
    const char* end = s->data() + s->size();
    auto [p, ec] = std::from_chars(s->data(), end, v);
    // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail. Testing p against
    // end refuses "12x", and 2147483648 fails as out of range.
    if (ec != std::errc() || p != end) {
        fail(n, std::string("attribute '") + attribute + "' is not a 32-bit integer");
        return std::nullopt;
    }
    return v;
}

std::optional<bool> Reader::boolean(pugi::xml_node n, const char* attribute, bool fallback) {
    pugi::xml_attribute a = n.attribute(attribute);
    // A missing attribute is not an error here; a caller that requires one has to test for it
    // first, as read_component does.
    if (!a) return fallback;
    const std::string_view v = a.value();
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    fail(n, std::string("attribute '") + attribute + "' is not true, false, 1 or 0");
    return std::nullopt;
}

// There are three outcomes: nullopt for a repeated section, an empty node for an absent one, and
// the node itself. Callers therefore test the optional first and then the node in it.
std::optional<pugi::xml_node> Reader::section(pugi::xml_node parent, const char* name) {
    pugi::xml_node first = parent.child(name);
    if (first && first.next_sibling(name)) {
        fail(first.next_sibling(name), "section given twice");
        return std::nullopt;
    }
    return first;
}

// Compares each name with all earlier ones using same_name, so "Dmm" and "DMM" clash. Lookups
// ignore case too and return the first match, which would leave the second entry unreachable.
template <typename T>
bool Reader::unique_names(pugi::xml_node at, const std::vector<T>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (same_name(list[i].name, list[j].name)) return fail(at, "name '" + list[i].name + "' given twice");
    return true;
}

template <typename T, typename F>
bool Reader::read_list(pugi::xml_node parent, const char* name, const char* item, std::vector<T>& out,
                       F&& read_item) {
    auto sec = section(parent, name);
    if (!sec) return false;
    // An absent section is fine and leaves out empty.
    if (!*sec) return true;
    if (!check_shape(*sec, {}, {item})) return false;
    for (pugi::xml_node n : sec->children())
        if (!read_item(n)) return false;
    // Uniqueness is checked after the whole list is read, so an error inside an item is reported
    // before a repeated name.
    return unique_names(*sec, out);
}

bool Reader::read_root(const pugi::xml_document& doc) {
    pugi::xml_node root;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
        // The XML declaration is not kept by parse_default, so it does not count as a second node
        // here.
        if (c.type() != pugi::node_element || root) return fail(c, "the store has exactly one root element");
        root = c;
    }
    if (!root) {
        // There is no node to name in the message, so fail cannot be used.
        error_ = "the file holds no element";
        return false;
    }
    if (std::string_view(root.name()) != "IviConfigurationStore")
        return fail(root, "the root element must be <IviConfigurationStore>");
    if (!check_shape(root, {"version"}, {"HardwareAssets", "SoftwareModules", "DriverSessions", "LogicalNames"}))
        return false;
    // The version may be left out; if given, it must be exactly "1".
    if (pugi::xml_attribute v = root.attribute("version"); v && std::string_view(v.value()) != "1")
        return fail(root, "unsupported version");
    // Sessions refer to assets and modules, logical names to sessions: read
    // them in that order whatever the order in the file.
    return read_assets(root) && read_modules(root) && read_sessions(root) && read_logical_names(root);
}

bool Reader::read_assets(pugi::xml_node root) {
    return read_list(root, "HardwareAssets", "HardwareAsset", store_.hardware_assets, [&](pugi::xml_node n) {
        if (!check_shape(n, {"name", "ioResourceDescriptor"}, {})) return false;
        auto name = text(n, "name", true, true);
        // The descriptor is read only if the name was, so one test covers both. Being optional it
        // cannot fail by itself: when missing it becomes an empty string.
        auto descriptor = name ? text(n, "ioResourceDescriptor", false, false) : std::nullopt;
        if (!descriptor) return false;
        store_.hardware_assets.push_back({std::move(*name), std::move(*descriptor)});
        return true;
    });
}

bool Reader::read_modules(pugi::xml_node root) {
    return read_list(root, "SoftwareModules", "SoftwareModule", store_.software_modules, [&](pugi::xml_node n) {
        if (!check_shape(n, {"name"}, {"DataComponents", "PhysicalNames"})) return false;
        SoftwareModule module;
        auto name = text(n, "name", true, true);
        if (!name) return false;
        module.name = std::move(*name);
        auto components = section(n, "DataComponents");
        if (!components) return false;
        // Depth 0 marks the DataComponents container itself, which takes no attributes; an absent
        // container leaves the list empty.
        if (*components && !read_components(*components, module.data_components, 0)) return false;
        if (!read_physical_names(n, module.physical_names)) return false;
        store_.software_modules.push_back(std::move(module));
        return true;
    });
}

bool Reader::read_physical_names(pugi::xml_node module, std::vector<PhysicalName>& out) {
    return read_list(module, "PhysicalNames", "PhysicalName", out, [&](pugi::xml_node n) {
        if (!check_shape(n, {"name", "rcName"}, {})) return false;
        auto name = text(n, "name", true, true);
        auto rc = name ? text(n, "rcName", false, false) : std::nullopt;
        if (!rc) return false;
        out.push_back({std::move(*name), std::move(*rc)});
        return true;
    });
}

// Serves both the DataComponents container and each nested Structure, calling itself through
// read_component. Repeated names are not refused here, and find_component then returns the first.
bool Reader::read_components(pugi::xml_node container, std::vector<DataComponent>& out, int depth) {
    if (!check_shape(container, depth == 0 ? std::initializer_list<std::string_view>{}
                                           : std::initializer_list<std::string_view>{"name"},
                     {"String", "Integer", "Real", "Boolean", "Structure", "APIReference"}))
        return false;
    for (pugi::xml_node n : container.children()) {
        DataComponent c;
        if (!read_component(n, c, depth)) return false;
        out.push_back(std::move(c));
    }
    return true;
}

bool Reader::read_component(pugi::xml_node n, DataComponent& c, int depth) {
    const std::string_view element = n.name();
    if (element == "Structure") {
        // Top-level structures arrive with depth 0, so with a limit of 16 the fifteenth nested
        // level (depth 14) is accepted and the sixteenth (depth 15) is refused.
        if (depth + 1 >= kMaxStructureDepth) return fail(n, "structures nested too deeply");
        auto name = text(n, "name", true, true);
        if (!name) return false;
        c.name = std::move(*name);
        c.kind = DataComponent::Kind::Structure;
        // The shape of a Structure is checked in this call, because its children are components
        // and need the container's rules. Its name was read above but is kept only if that check
        // passes.
        return read_components(n, c.children, depth + 1);
    }
    if (!check_shape(n, {"name", "value"}, {})) return false;
    auto name = text(n, "name", true, true);
    if (!name) return false;
    c.name = std::move(*name);
    if (element == "Integer") {
        c.kind = DataComponent::Kind::Integer;
        auto v = integer(n, "value");
        if (!v) return false;
        c.integer = *v;
        return true;
    }
    if (element == "Boolean") {
        c.kind = DataComponent::Kind::Boolean;
        // boolean would quietly return its fallback for a missing attribute, but a component must
        // state its value.
        if (!n.attribute("value")) return fail(n, "missing attribute 'value'");
        auto v = boolean(n, "value", false);
        if (!v) return false;
        c.boolean = *v;
        return true;
    }
    // Only String, Real and APIReference are left, since read_components lets no other element
    // names through. Text may be empty; a real number may not.
    auto value = text(n, "value", true, element == "Real");
    if (!value) return false;
    if (element == "Real") {
        c.kind = DataComponent::Kind::Real;
        const char* end = value->data() + value->size();
        // from_chars ignores the locale, so the decimal point is "." everywhere. Trailing
        // characters and values out of range, such as 1e999, are refused.
        auto [p, ec] = std::from_chars(value->data(), end, c.real);
        if (ec != std::errc() || p != end) return fail(n, "attribute 'value' is not a real number");
        return true;
    }
    c.kind = element == "String" ? DataComponent::Kind::String : DataComponent::Kind::ApiReference;
    c.text = std::move(*value);
    return true;
}

bool Reader::read_range(pugi::xml_node n, VirtualRange& r) {
    if (!check_shape(n, {"min", "max", "startingPhysicalIndex"}, {})) return false;
    auto min = integer(n, "min");
    auto max = min ? integer(n, "max") : std::nullopt;
    auto start = max ? integer(n, "startingPhysicalIndex") : std::nullopt;
    if (!start) return false;
    // Equal bounds are allowed and describe a single index.
    if (*max < *min) return fail(n, "max is below min");
    // The difference is taken in 64 bits, since bounds near both ends of the 32-bit range would
    // overflow. It is one less than the number of indexes: min 1 and max 4 give 3 for four
    // indexes, and from a start of 10 the last physical index is 13.
    const std::int64_t span = std::int64_t{*max} - *min;
    // As span is one less than the count, a range of exactly kMaxRangeLength indexes still passes.
    if (span >= kMaxRangeLength) return fail(n, "range too long");
    // Every physical index the range maps to must be a 32-bit value.
    if (std::int64_t{*start} + span > std::numeric_limits<std::int32_t>::max())
        return fail(n, "physical indexes beyond the 32-bit range");
    r = {*min, *max, *start};
    return true;
}

bool Reader::read_virtual_names(pugi::xml_node session, std::vector<VirtualName>& out) {
    return read_list(session, "VirtualNames", "VirtualName", out, [&](pugi::xml_node n) {
        if (!check_shape(n, {"name", "mapTo"}, {"Range"})) return false;
        VirtualName v;
        auto name = text(n, "name", true, true);
        auto map_to = name ? text(n, "mapTo", true, true) : std::nullopt;
        if (!map_to) return false;
        v.name = std::move(*name);
        v.map_to = std::move(*map_to);
        // check_shape admitted only Range children, so each one can be read without looking at its
        // name. A name with no ranges is accepted, and file order is kept.
        for (pugi::xml_node r : n.children()) {
            VirtualRange range;
            if (!read_range(r, range)) return false;
            v.ranges.push_back(range);
        }
        out.push_back(std::move(v));
        return true;
    });
}

bool Reader::read_sessions(pugi::xml_node root) {
    return read_list(root, "DriverSessions", "DriverSession", store_.driver_sessions, [&](pugi::xml_node n) {
        if (!check_shape(n,
                         {"name", "hardwareAsset", "softwareModule", "cache", "interchangeCheck",
                          "queryInstrumentStatus", "rangeCheck", "recordCoercions", "simulate", "driverSetup"},
                         {"VirtualNames", "DataComponents"}))
            return false;
        DriverSession s;
        auto name = text(n, "name", true, true);
        if (!name) return false;
        s.name = std::move(*name);
        // The reference is optional and stays null when left out, but a given name must exist. An
        // empty value fails too, because no asset can have an empty name.
        if (pugi::xml_attribute a = n.attribute("hardwareAsset")) {
            // The pointer goes straight into hardware_assets, which is complete by now and must
            // not grow afterwards.
            s.hardware_asset = store_.find_asset(a.value());
            if (!s.hardware_asset) return fail(n, std::string("no hardware asset '") + a.value() + "'");
        }
        if (pugi::xml_attribute a = n.attribute("softwareModule")) {
            s.software_module = store_.find_module(a.value());
            if (!s.software_module) return fail(n, std::string("no software module '") + a.value() + "'");
        }
        // Pairs each attribute with the option it sets, so one loop reads them all.
        struct Flag {
            const char* attribute;
            bool SessionOptions::*field;
        };
        static constexpr Flag flags[] = {
            {"cache", &SessionOptions::cache},
            {"interchangeCheck", &SessionOptions::interchange_check},
            {"queryInstrumentStatus", &SessionOptions::query_instrument_status},
            {"rangeCheck", &SessionOptions::range_check},
            {"recordCoercions", &SessionOptions::record_coercions},
            {"simulate", &SessionOptions::simulate},
        };
        for (const Flag& f : flags) {
            // The option's current value is passed as the fallback, so a missing attribute keeps
            // the default from SessionOptions: cache stays true and simulate stays false.
            auto v = boolean(n, f.attribute, s.options.*f.field);
            if (!v) return false;
            s.options.*f.field = *v;
        }
        auto setup = text(n, "driverSetup", false, false);
        if (!setup) return false;
        s.driver_setup = std::move(*setup);
        if (!read_virtual_names(n, s.virtual_names)) return false;
        auto components = section(n, "DataComponents");
        if (!components) return false;
        if (*components && !read_components(*components, s.data_components, 0)) return false;
        store_.driver_sessions.push_back(std::move(s));
        return true;
    });
}

bool Reader::read_logical_names(pugi::xml_node root) {
    return read_list(root, "LogicalNames", "LogicalName", store_.logical_names, [&](pugi::xml_node n) {
        if (!check_shape(n, {"name", "session"}, {})) return false;
        auto name = text(n, "name", true, true);
        auto session = name ? text(n, "session", true, true) : std::nullopt;
        if (!session) return false;
        // Looks among sessions only, so a logical name cannot refer to another logical name. The
        // pointer stays valid because driver_sessions is already complete.
        const DriverSession* target = store_.find_session_by_name(*session);
        if (!target) return fail(n, "no driver session '" + *session + "'");
        store_.logical_names.push_back({std::move(*name), target});
        return true;
    });
}

}  // namespace

// Returns either a store with an empty error or a null store with the reason. The document lives
// only for this call, so the model holds copies of its strings.
ParseResult parse_store(std::string_view xml) {
    try {
        // The size is checked before parsing, which bounds the memory the tree can take.
        if (xml.size() > kMaxStoreFileBytes) return {nullptr, "the file is too large"};
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
        if (!parsed)
            return {nullptr, std::string("not well-formed XML: ") + parsed.description() + " at offset " +
                                 std::to_string(parsed.offset)};
        auto store = std::make_shared<Store>();
        // The model points into its own vectors, so nothing may be appended
        // to a vector after a pointer into it was taken: every vector is
        // complete before the next section that refers to it is read.
        Reader reader(*store);
        // On failure the half-filled store is freed with its shared_ptr and does not reach the
        // caller.
        if (!reader.read_root(doc)) return {nullptr, reader.error()};
        // Moving the shared_ptr leaves the Store where it is, so the pointers between its vectors
        // stay valid.
        return {std::move(store), {}};
    } catch (const std::bad_alloc&) {
        return {nullptr, "out of memory"};
    }
}

ParseResult load_store_file(const std::string& path) {
    try {
        // A directory or a FIFO is not a store, and reading a FIFO could block.
        std::error_code ec;
        // The overload with an error code gives false for a missing or inaccessible path, where
        // the other one could throw an exception not caught below.
        if (!std::filesystem::is_regular_file(path, ec)) return {nullptr, path + " is not a readable file"};
        std::ifstream in(path, std::ios::binary);
        if (!in) return {nullptr, "cannot open " + path};
        std::string bytes;
        char chunk[65536];
        // The last read usually comes up short and fails while still delivering bytes, so gcount
        // is tested too. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the
        // loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
            // Testing after each chunk stops a huge file early, with at most one chunk held beyond
            // the limit.
            if (bytes.size() > kMaxStoreFileBytes) return {nullptr, path + " is too large"};
        }
        // Reaching the end also puts the stream in a failed state; only bad() tells a real read
        // error from that.
        if (in.bad()) return {nullptr, "cannot read " + path};
        return parse_store(bytes);
    } catch (const std::bad_alloc&) {
        return {nullptr, "out of memory"};
    }
}

}  // namespace kvx::iviconfig
