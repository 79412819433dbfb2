// Demangling of type names through the C++ runtime.
#include "scene/bridge/QelTypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string QelDemangle(const char* rawName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(rawName, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(rawName);
}
