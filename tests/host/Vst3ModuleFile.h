#pragma once

#include <string>

/** The built VST3 module's shared library, in the bundle's folder for this
    machine, as hosts look it up. */
inline std::string vst3ModuleFile()
{
#if defined(__aarch64__)
    const char* machine = "aarch64-linux";
#else
    const char* machine = "x86_64-linux";
#endif
    return std::string (JANGLEBOLT_VST3_BUNDLE) + "/Contents/" + machine + "/Janglebolt.so";
}
