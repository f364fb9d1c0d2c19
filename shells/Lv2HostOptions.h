#pragma once

// The edge between LV2 hosts and the framework's LV2 wrapper, for the options
// a host hands over when it creates an instance or its editor.
//
// The wrapper reads an integer option only in the exact width of its type: an
// atom:Int of 4 bytes or an atom:Long of 8. Some hosts store the block lengths
// as size_t and hand them over as an atom:Int with an 8-byte body (Audacity 3.2
// does); the wrapper then finds no maximum block length and refuses to start.
// This layer rewrites every integer option, atom:Int or atom:Long of 4 or 8
// bytes, into a 4-byte atom:Int when its value fits one, and leaves out one
// that does not, so that the wrapper behind it stays strict and refuses
// exactly as it would without a usable value. A maximum block length below 1
// sample is no block length and is left out too. Everything else reaches the
// wrapper unchanged.

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"

#include <cstdint>
#include <vector>

class TolerantLv2Features
{
public:
    /** Copies the host's feature list, with its options (if any) rewritten.
        The host's array and everything it points to must outlive this object. */
    explicit TolerantLv2Features (const LV2_Feature* const* hostFeatures);

    TolerantLv2Features (const TolerantLv2Features&) = delete;
    TolerantLv2Features& operator= (const TolerantLv2Features&) = delete;

    /** The feature list to hand to the wrapper: null-terminated, valid while
        this object lives. Null when the host gave none. */
    [[nodiscard]] const LV2_Feature* const* get() const noexcept;

    /** The rewritten options, terminated by an all-zero entry; empty when the
        host offered no options feature or no URID map to read them with. */
    [[nodiscard]] const std::vector<LV2_Options_Option>& getOptions() const noexcept { return options; }

private:
    std::vector<LV2_Options_Option> options;
    std::vector<int32_t> rewrittenIntegers;
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> features;
    bool hostGaveFeatures = false;
};
