// The LV2 library meets hosts that hand integer options in either width.
// Each case builds the options a host passes, runs them through the tolerant
// layer, and then through the built library's own instantiate, the way a
// host loads it (dlopen, lv2_descriptor, instantiate).

#include "shells/Lv2HostOptions.h"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/parameters/parameters.h"
#include "lv2/urid/urid.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A host's URID map: URIs numbered from 1 in the order they are asked for.
struct UridMap
{
    std::vector<std::string> uris;
    // The handle is this object's own address, so a copied or moved map would still add its URIs
    // to the original.
    LV2_URID_Map feature{ this,
                          [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                          {
                              // Asking again for a known URI returns its earlier number, so IDs
                              // can be compared for equality. Numbering from 1 keeps 0 free, which
                              // the option list's terminator uses as its key.
                              auto& known = static_cast<UridMap*> (handle)->uris;
                              for (size_t i = 0; i < known.size(); ++i)
                                  if (known[i] == uri)
                                      return (LV2_URID)(i + 1);
                              known.emplace_back (uri);
                              return (LV2_URID)known.size();
                          } };
    LV2_URID operator() (const char* uri) { return feature.map (feature.handle, uri); }
};

// The number of bytes a host really writes, kept apart from the type it declares.
enum class Width
{
    int32,
    int64,
    int16
};

// The declared type and the width are independent, so a case can claim atom:Int and still supply
// eight bytes.
struct IntegerOption
{
    const char* key;
    const char* type;
    Width width;
    long long value;
};

// What a host builds: the options with their bodies, the three features the
// framework needs, null-terminated.
struct HostFeatures
{
    explicit HostFeatures (const std::vector<IntegerOption>& integers)
    {
        // The options keep raw pointers into these strings. Reserving room for every integer plus
        // the sample rate prevents a reallocation, which would move the strings and leave those
        // pointers dangling.
        bodies.reserve (integers.size() + 1);
        for (const auto& integer : integers)
        {
            // Eight zero bytes fit the widest integer; a narrower one leaves the rest zero, and
            // the option's size says how many count.
            auto& body = bodies.emplace_back (8, '\0');
            uint32_t size = 0;
            if (integer.width == Width::int32)
            {
                const auto value = (int32_t)integer.value;
                // The assignment inside the call passes the byte count to memcpy and records it
                // for the option below.
                std::memcpy (body.data(), &value, size = sizeof (value));
            }
            else if (integer.width == Width::int64)
            {
                const auto value = (int64_t)integer.value;
                std::memcpy (body.data(), &value, size = sizeof (value));
            }
            else
            {
                const auto value = (int16_t)integer.value;
                std::memcpy (body.data(), &value, size = sizeof (value));
            }
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (integer.key), size, map (integer.type), body.data() });
        }
        // Hosts also pass the sample rate as a float; it must pass unchanged.
        auto& rate = bodies.emplace_back (8, '\0');
        const float sampleRate = 44100.0f;
        std::memcpy (rate.data(), &sampleRate, sizeof (sampleRate));
        options.push_back ({ LV2_OPTIONS_INSTANCE,
                             0,
                             map (LV2_PARAMETERS__sampleRate),
                             sizeof (float),
                             map (LV2_ATOM__Float),
                             rate.data() });
        // An all-zero entry, with key 0 and a null value, ends the list for readers that are given
        // no length.
        options.push_back ({});

        // Taken only after the last push_back, since growth of the vector would change its data
        // pointer.
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        // The tests check these features by position: map first, bounded block length second,
        // options third, then the null terminator.
        features = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
    }

    // Looks the key up through this host's map, so it works on any list whose keys came from that
    // map, including the tolerant layer's. Returns null when no entry with a value matches.
    const LV2_Options_Option* find (const std::vector<LV2_Options_Option>& list, const char* key)
    {
        for (const auto& option : list)
            if (option.key == map (key) && option.value != nullptr)
                return &option;
        return nullptr;
    }

    UridMap map;
    std::vector<std::string> bodies;
    std::vector<LV2_Options_Option> options;
    // Points into this same object, as optionsFeature and the option values do, so a HostFeatures
    // must stay where it was built and outlive whatever reads its features.
    LV2_Feature mapFeature{ LV2_URID__map, &map.feature };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> features;
};

// One host's integer options with two expectations: whether instantiate returns an instance, and
// which maximum block length survives the tolerant layer.
struct OptionsCase
{
    const char* what;
    std::vector<IntegerOption> options;
    bool starts;
    long long maxBlockLengthSeen; // what the wrapper reads; 0 for none
};

// GoogleTest prints parameters through this operator, so a failing case shows its description.
std::ostream& operator<< (std::ostream& stream, const OptionsCase& c)
{
    return stream << c.what;
}

constexpr auto atomInt = LV2_ATOM__Int;
constexpr auto atomLong = LV2_ATOM__Long;
constexpr auto maxLength = LV2_BUF_SIZE__maxBlockLength;
constexpr auto minLength = LV2_BUF_SIZE__minBlockLength;
constexpr auto nominalLength = LV2_BUF_SIZE__nominalBlockLength;

// Covers both widths under both declared types, then the values that must not start the plugin.
// 1LL << 40 has 32 zero low bits, so plain truncation would turn it into 0 instead of reporting it
// as too large.
const OptionsCase optionsCases[] = {
    { "a 4-byte atom:Int", { { maxLength, atomInt, Width::int32, 512 } }, true, 512 },
    { "Audacity's 8-byte atom:Int block lengths",
      { { minLength, atomInt, Width::int64, 1 },
        { maxLength, atomInt, Width::int64, 1024 },
        { nominalLength, atomInt, Width::int64, 1024 } },
      true,
      1024 },
    { "an 8-byte atom:Long", { { maxLength, atomLong, Width::int64, 4096 } }, true, 4096 },
    { "a 4-byte atom:Long", { { maxLength, atomLong, Width::int32, 256 } }, true, 256 },
    { "a value too large for an int", { { maxLength, atomInt, Width::int64, 1LL << 40 } }, false, 0 },
    { "a negative atom:Long", { { maxLength, atomLong, Width::int64, -1 } }, false, 0 },
    { "a maximum of zero samples", { { maxLength, atomInt, Width::int64, 0 } }, false, 0 },
    { "a 2-byte integer", { { maxLength, atomInt, Width::int16, 512 } }, false, 0 },
    { "no maximum block length", { { minLength, atomInt, Width::int32, 16 } }, false, 0 },
};

class HostIntegerOptions : public ::testing::TestWithParam<OptionsCase>
{
};

INSTANTIATE_TEST_SUITE_P (Cases, HostIntegerOptions, ::testing::ValuesIn (optionsCases));
} // namespace

// Checks the layer alone, without loading the library: the feature array keeps its order, and the
// maximum block length arrives as a 4-byte atom:Int or not at all, except in the 2-byte case.
TEST_P (HostIntegerOptions, ReachTheWrapperInTheWidthItReads)
{
    const auto& c = GetParam();
    HostFeatures host (c.options);
    const TolerantLv2Features tolerant (host.features.data());

    // Only the options feature is replaced; the others are the host's own.
    const auto* const* passed = tolerant.get();
    ASSERT_NE (passed, nullptr);
    // Compares addresses, not contents, so a copied feature would fail here.
    EXPECT_EQ (passed[0], &host.mapFeature);
    EXPECT_EQ (passed[1], &host.boundedFeature);
    ASSERT_NE (passed[2], nullptr);
    EXPECT_STREQ (passed[2]->URI, LV2_OPTIONS__options);
    // The replaced feature must point at the list that getOptions exposes, so the checks below
    // examine what the wrapper would receive.
    EXPECT_EQ (passed[2]->data, tolerant.getOptions().data());
    EXPECT_EQ (passed[3], nullptr);

    const auto* seen = host.find (tolerant.getOptions(), maxLength);
    // Only the first option's width is looked at, which is enough because the 2-byte case has a
    // single option.
    if (c.options[0].width == Width::int16)
    {
        // Neither width: passed on as it came, for the wrapper to refuse.
        ASSERT_NE (seen, nullptr);
        EXPECT_EQ (seen->size, 2u);
    }
    else if (c.maxBlockLengthSeen == 0)
    {
        // Reached by values out of range, a zero maximum, and the case that gives only a minimum;
        // in each the key must be absent from the list.
        EXPECT_EQ (seen, nullptr);
    }
    else
    {
        ASSERT_NE (seen, nullptr);
        // The type is expected to be atom:Int even where the host declared atom:Long: the 8-byte
        // Long 4096 must come out as a 4-byte Int 4096.
        EXPECT_EQ (seen->type, host.map (atomInt));
        ASSERT_EQ (seen->size, 4u);
        int32_t value = 0;
        std::memcpy (&value, seen->value, sizeof (value));
        EXPECT_EQ (value, c.maxBlockLengthSeen);
    }

    const auto* rate = host.find (tolerant.getOptions(), LV2_PARAMETERS__sampleRate);
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (rate->type, host.map (LV2_ATOM__Float));
    EXPECT_EQ (rate->size, sizeof (float));
    // The rewritten list needs its own all-zero terminator, as the wrapper gets a bare pointer
    // without a count.
    EXPECT_EQ (tolerant.getOptions().back().key, 0u);
    EXPECT_EQ (tolerant.getOptions().back().value, nullptr);
}

// Runs the same cases through the real library, where the only outcome checked is whether an
// instance comes back.
TEST_P (HostIntegerOptions, StartTheBuiltPluginOrRefuseCleanly)
{
    const auto& c = GetParam();
    void* library = dlopen (JANGLEBOLT_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto getDescriptor =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (getDescriptor, nullptr);
    const auto* descriptor = getDescriptor (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->URI, "https://pellmoorworks.com/plugins/janglebolt");
    // A null at index 1 shows that the library offers exactly one plugin, since hosts count
    // upwards until they get null.
    EXPECT_EQ (getDescriptor (1), nullptr);

    HostFeatures host (c.options);
    // LV2 expects the bundle path to end with a separator, which parent_path leaves out.
    const auto bundle = std::filesystem::path (JANGLEBOLT_LV2_LIBRARY).parent_path().string() + "/";
    auto* instance = descriptor->instantiate (descriptor, 44100.0, bundle.c_str(), host.features.data());
    // A refusal must show as a null instance; cleanup below is therefore called only for a real
    // one.
    EXPECT_EQ (instance != nullptr, c.starts);
    if (instance != nullptr)
        descriptor->cleanup (instance);
    // The library stays loaded: the framework keeps a message thread alive
    // for the process, as it does in hosts.
}

// With no options feature there is nothing to convert: the layer must pass the list through with
// no options of its own, accept a null list, and leave the plugin to refuse the host.
TEST (HostWithoutOptions, IsRefusedLikeBefore)
{
    UridMap map;
    LV2_Feature mapFeature{ LV2_URID__map, &map.feature };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Leaves out the options feature, so the terminator sits at index 2, where the check below
    // expects it.
    const LV2_Feature* features[] = { &mapFeature, &boundedFeature, nullptr };

    const TolerantLv2Features tolerant (features);
    EXPECT_TRUE (tolerant.getOptions().empty());
    EXPECT_EQ (tolerant.get()[0], &mapFeature);
    EXPECT_EQ (tolerant.get()[2], nullptr);
    EXPECT_EQ (TolerantLv2Features (nullptr).get(), nullptr);

    void* library = dlopen (JANGLEBOLT_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* descriptor =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2_descriptor")) (0);
    EXPECT_EQ (descriptor->instantiate (descriptor, 44100.0, "/", features), nullptr);
}
