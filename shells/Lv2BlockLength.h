#pragma once

// The largest block a host says it will hand to run(), read from the options
// it gives at instantiate. Nothing here is required: a host that gives no
// options, or none we can read, gets the plug-in's own choice, and run()
// takes any length anyway.
//
// Hosts differ in how they write these integers: some store the lengths as
// size_t and hand them over as an atom:Int with an 8-byte body (Audacity 3.2
// does), others as a 4-byte atom:Int or an 8-byte atom:Long. Every one of
// those forms is read by its size; a value outside 1..maxAcceptedBlockLength
// is no block length and is ignored.

#include <lv2/core/lv2.h>

#include <cstdint>

namespace janglebolt::lv2
{

/** Block lengths above this are ignored as nonsense from a host. */
constexpr uint32_t maxAcceptedBlockLength = 1u << 20;

/** bufsz:maxBlockLength, else bufsz:nominalBlockLength, from the host's
    options; 0 when it gives neither (or no URID map to read them with). */
[[nodiscard]] uint32_t readHostMaxBlockLength (const LV2_Feature* const* features) noexcept;

} // namespace janglebolt::lv2
