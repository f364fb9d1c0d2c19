#pragma once

// The LV2 bundle's description, written at build time from the parameter and
// factory preset tables, so that ports, ranges, units, scale points and
// presets cannot disagree with the code.

#include <string>

namespace janglebolt::lv2
{

struct BundleFiles
{
    std::string manifest; // manifest.ttl
    std::string plugin;   // janglebolt.ttl: the plug-in and its ports
    std::string presets;  // presets.ttl: the factory presets
};

/** The description of a bundle whose library is `binaryName`. */
BundleFiles describeBundle (const std::string& binaryName);

/** A number as Turtle's decimal: the shortest text that reads back as the
    same float, always with a decimal point. */
std::string formatDecimal (float value);

} // namespace janglebolt::lv2
