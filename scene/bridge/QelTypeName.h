// Readable C++ type names (demangled), for objects named after their component type and for the
// type line of an exception report.
#pragma once
#include <string>
#include <typeinfo>

// The demangled name of a type ("QelStage", "std::runtime_error"); the raw name when the
// platform cannot demangle it.
std::string QelDemangle(const char* rawName);

template <class T>
std::string QelTypeName() {
    return QelDemangle(typeid(T).name());
}
