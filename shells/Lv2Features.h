#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace janglebolt::lv2
{
/** The data of the host's feature named `uri`, or null when the host does
    not offer it. A feature without a name is passed over rather than read,
    unlike LV2's own lv2_features_data(). */
inline const void* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;
    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}
} // namespace janglebolt::lv2
