/*
 * Finds the block length a host announces in its LV2 options. readHostMaxBlockLength asks the
 * host's URID map for the ids of the two length keys and the two integer types, then walks the
 * options and decodes matching entries through readInteger. A failed read comes back as -1 and
 * drops out in the same range check that rejects unusable lengths.
 */
#include "shells/Lv2BlockLength.h"

#include "shells/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace janglebolt::lv2
{
namespace
{
    /** An integer option of either atom type and either width, or -1. */
    int64_t readInteger (const LV2_Options_Option& option, LV2_URID atomInt, LV2_URID atomLong) noexcept
    {
        if (option.value == nullptr || (option.type != atomInt && option.type != atomLong))
            return -1;

        // The size, not the type, picks the width, and memcpy copes with a value the host did not
        // align.
        if (option.size == sizeof (int32_t))
        {
            int32_t value;
            std::memcpy (&value, option.value, sizeof value);
            return value;
        }

        if (option.size == sizeof (int64_t))
        {
            int64_t value;
            std::memcpy (&value, option.value, sizeof value);
            return value;
        }

        return -1;
    }
} // namespace

uint32_t readHostMaxBlockLength (const LV2_Feature* const* features) noexcept
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    if (map == nullptr || map->map == nullptr || options == nullptr)
        return 0;

    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = map->map (map->handle, LV2_ATOM__Int);
    const auto atomLong = map->map (map->handle, LV2_ATOM__Long);

    uint32_t maximum = 0;
    uint32_t nominal = 0;

    // The list ends where key and value are both zero; an entry with just one of them zero is
    // still looked at.
    for (const auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || (option->key != maxKey && option->key != nominalKey))
            continue;

        const auto value = readInteger (*option, atomInt, atomLong);
        // A length of 1048576 is accepted and 1048577 is skipped, leaving any earlier accepted
        // value in place.
        if (value < 1 || value > (int64_t)maxAcceptedBlockLength)
            continue;

        (option->key == maxKey ? maximum : nominal) = (uint32_t)value;
    }

    // The maximum wins in whichever order the host listed the two.
    return maximum != 0 ? maximum : nominal;
}

} // namespace janglebolt::lv2
