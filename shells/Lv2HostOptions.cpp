/*
 * Rebuilds a host's feature list so that integer options of either width reach the framework as
 * 4-byte atom:Int values. The constructor does the work: it copies the options, converting or
 * dropping integers, then copies the feature list with the options entry swapped for its own. The
 * members point into one another, from features to optionsFeature to options to rewrittenIntegers,
 * so their storage must not move once linked. The list that get hands out is therefore usable only
 * while the object lives.
 */
#include "shells/Lv2HostOptions.h"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/urid/urid.h"

#include <cstring>
#include <limits>
#include <optional>

namespace
{
// Returns the feature itself rather than its data, because the constructor later compares pointers
// to find the entry to replace. The list must not be null.
const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

// The value of an integer option of either width, read without assuming the
// host aligned it; nothing for any other size.
std::optional<int64_t> readInteger (const LV2_Options_Option& option)
{
    if (option.size == sizeof (int32_t))
    {
        int32_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        return value;
    }
    if (option.size == sizeof (int64_t))
    {
        int64_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        return value;
    }
    return std::nullopt;
}

// Hosts end the list with an all-zero entry; the framework stops at the first
// null value, so stop at either.
bool endsList (const LV2_Options_Option& option)
{
    return option.key == 0 || option.value == nullptr;
}
} // namespace

TolerantLv2Features::TolerantLv2Features (const LV2_Feature* const* hostFeatures)
    : hostGaveFeatures (hostFeatures != nullptr)
{
    if (hostFeatures == nullptr)
        return;

    const auto* optionsFromHost = findFeature (hostFeatures, LV2_OPTIONS__options);
    const auto* mapFeature = findFeature (hostFeatures, LV2_URID__map);
    const auto* map = mapFeature != nullptr ? static_cast<const LV2_URID_Map*> (mapFeature->data) : nullptr;
    const auto* hostOptions =
        optionsFromHost != nullptr ? static_cast<const LV2_Options_Option*> (optionsFromHost->data) : nullptr;

    if (hostOptions != nullptr && map != nullptr && map->map != nullptr)
    {
        const auto atomInt = map->map (map->handle, LV2_ATOM__Int);
        const auto atomLong = map->map (map->handle, LV2_ATOM__Long);
        const auto maxBlockLength = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);

        size_t count = 0;
        while (!endsList (hostOptions[count]))
            ++count;

        // Reserved up front: the rewritten options point into this storage.
        rewrittenIntegers.reserve (count);
        // The extra place is for the terminating entry.
        options.reserve (count + 1);

        for (size_t i = 0; i < count; ++i)
        {
            auto option = hostOptions[i];
            const bool isInteger = option.type == atomInt || option.type == atomLong;
            const auto value = isInteger ? readInteger (option) : std::nullopt;

            if (isInteger && value.has_value())
            {
                // An 8-byte 2048 fits and is narrowed; 4294967296 does not fit, nor does a maximum
                // block length of 0. Such an option is left out, so that the framework sees no
                // value rather than a wrong one.
                const bool fits = *value >= std::numeric_limits<int32_t>::min() &&
                                  *value <= std::numeric_limits<int32_t>::max() &&
                                  (option.key != maxBlockLength || *value >= 1);
                if (!fits)
                    continue;

                rewrittenIntegers.push_back ((int32_t)*value);
                option.type = atomInt;
                option.size = sizeof (int32_t);
                option.value = &rewrittenIntegers.back();
            }
            // Options of other types, and integers of an unexpected size, go through unchanged and
            // still point at the host's data.
            options.push_back (option);
        }
        options.push_back (LV2_Options_Option{});
        optionsFeature = LV2_Feature{ LV2_OPTIONS__options, options.data() };
    }

    // A rebuilt options list holds at least its terminator, so an empty one means nothing was
    // rebuilt, for instance without a URID map, and the host's own feature is passed on.
    for (auto* const* feature = hostFeatures; *feature != nullptr; ++feature)
        features.push_back (*feature == optionsFromHost && !options.empty() ? &optionsFeature : *feature);
    features.push_back (nullptr);
}

const LV2_Feature* const* TolerantLv2Features::get() const noexcept
{
    // A host that gave no list has null passed on, since features is then empty and lacks even a
    // terminator.
    return hostGaveFeatures ? features.data() : nullptr;
}
