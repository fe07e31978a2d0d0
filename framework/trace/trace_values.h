#pragma once
// Texts the trace writes for a value: the value itself by its automation
// type, and the type's name ("Int32", "String", "Double[]", ...).

#include <kvxcom/kvxcom.h>

#include <string>

namespace kvx {

// The value text of a VARIANT, by value or by reference; strings as UTF-8.
std::string TraceValueText(const VARIANT& v);
// "Int16", "Int32", ..., "(unknown)"; `array` appends "[]".
std::string TraceDataTypeName(VARTYPE vt, bool array);

}  // namespace kvx
