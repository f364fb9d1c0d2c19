// The LV2 plug-in's edges with hosts: the block lengths hosts announce in
// either integer width, the saved-state text from projects and presets, and
// the numbers in the bundle's description. The options cases also go through
// the built library's own instantiate, the way a host loads it (dlopen,
// lv2_descriptor, instantiate).

#include "shells/Lv2BlockLength.h"
#include "shells/Lv2StateText.h"
#include "shells/Lv2Turtle.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A host's URID map: URIs numbered from 1 in the order they are asked for.
struct UridMap
{
    // The position decides the number: the URI at index i has URID i + 1, so 0 is never handed
    // out, which LV2 reserves for "no URID". Entries must not be removed or reordered while a host
    // structure still holds their numbers.
    std::vector<std::string> uris;
    // The handle is this object's own address, so a copied or moved map would still look URIs up
    // in the original. The lambda captures nothing, which is what lets it convert to the plain C
    // function pointer the feature needs.
    LV2_URID_Map feature{ this,
                          [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                          {
                              auto& known = static_cast<UridMap*> (handle)->uris;
                              for (size_t i = 0; i < known.size(); ++i)
                                  if (known[i] == uri)
                                      return (LV2_URID)(i + 1);
                              known.emplace_back (uri);
                              return (LV2_URID)known.size();
                          } };
    LV2_URID operator() (const char* uri) { return feature.map (feature.handle, uri); }
};

// How many bytes the body really gets, chosen separately from the type URI, so that a case can
// announce an atom:Int and still deliver eight bytes.
enum class Width
{
    int32,
    int64,
    int16
};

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
        // The options keep raw pointers into these strings, and a short string may store its
        // characters inside the string object itself. Growing the vector would then move them and
        // leave the pointers dangling, so room is made first for every integer plus the sample
        // rate.
        bodies.reserve (integers.size() + 1);
        for (const auto& integer : integers)
        {
            // Eight zero bytes hold the widest integer. A narrower one fills only the front, and
            // the option's size says how many bytes count.
            auto& body = bodies.emplace_back (8, '\0');
            uint32_t size = 0;
            if (integer.width == Width::int32)
            {
                const auto value = (int32_t)integer.value;
                // The size is set inside the call, so the announced size and the number of bytes
                // copied cannot differ.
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
        // An all-zero option, with key 0 and no value, ends the array, as the LV2 options
        // extension requires.
        options.push_back ({});

        // Taken only after the last push_back, because a growing vector would move the array this
        // feature points to.
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        features = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
    }

    // The features point at members of this same object, so it must stay where it was built and
    // outlive each call that receives its feature list.
    UridMap map;
    std::vector<std::string> bodies;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{ LV2_URID__map, &map.feature };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> features;
};

struct OptionsCase
{
    const char* what;
    std::vector<IntegerOption> options;
    uint32_t maxBlockLengthRead; // 0 for none
};

std::ostream& operator<< (std::ostream& stream, const OptionsCase& c)
{
    return stream << c.what;
}

constexpr auto atomInt = LV2_ATOM__Int;
constexpr auto atomLong = LV2_ATOM__Long;
constexpr auto maxLength = LV2_BUF_SIZE__maxBlockLength;
constexpr auto minLength = LV2_BUF_SIZE__minBlockLength;
constexpr auto nominalLength = LV2_BUF_SIZE__nominalBlockLength;

// The expected length is 0 whenever no usable value is found. In the case with both lengths, the
// nominal 64 comes first in the list, yet 8192 is expected, so list order must not decide. The
// range cases expect 1 << 20 = 1048576 to be taken and 1 << 40 to be ignored.
const OptionsCase optionsCases[] = {
    { "a 4-byte atom:Int", { { maxLength, atomInt, Width::int32, 512 } }, 512 },
    { "Audacity's 8-byte atom:Int block lengths",
      { { minLength, atomInt, Width::int64, 1 },
        { maxLength, atomInt, Width::int64, 1024 },
        { nominalLength, atomInt, Width::int64, 1024 } },
      1024 },
    { "an 8-byte atom:Long", { { maxLength, atomLong, Width::int64, 4096 } }, 4096 },
    { "a 4-byte atom:Long", { { maxLength, atomLong, Width::int32, 256 } }, 256 },
    { "a nominal length only", { { nominalLength, atomInt, Width::int32, 333 } }, 333 },
    { "the maximum before the nominal length",
      { { nominalLength, atomInt, Width::int32, 64 }, { maxLength, atomInt, Width::int32, 8192 } },
      8192 },
    { "a million frames, the most taken", { { maxLength, atomInt, Width::int32, 1 << 20 } }, 1u << 20 },
    { "a value too large for a block", { { maxLength, atomInt, Width::int64, 1LL << 40 } }, 0 },
    { "a negative atom:Long", { { maxLength, atomLong, Width::int64, -1 } }, 0 },
    { "a maximum of zero samples", { { maxLength, atomInt, Width::int64, 0 } }, 0 },
    { "a 2-byte integer", { { maxLength, atomInt, Width::int16, 512 } }, 0 },
    { "no block length at all", { { minLength, atomInt, Width::int32, 16 } }, 0 },
};

class HostBlockLengths : public ::testing::TestWithParam<OptionsCase>
{
};

INSTANTIATE_TEST_SUITE_P (Cases, HostBlockLengths, ::testing::ValuesIn (optionsCases));

// Each call opens the library again, which for a loaded library only raises its reference count.
// The result is null if the library, the symbol or descriptor 0 is missing, so callers must check
// it before use.
const LV2_Descriptor* loadDescriptor()
{
    // The library stays loaded for the test process, as it does in hosts.
    void* library = dlopen (JANGLEBOLT_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    const auto getDescriptor =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2_descriptor"));
    return getDescriptor != nullptr ? getDescriptor (0) : nullptr;
}

// LV2 expects the bundle path to end in a separator, and parent_path() drops it, so it is put
// back.
std::string bundlePath()
{
    return std::filesystem::path (JANGLEBOLT_LV2_LIBRARY).parent_path().string() + "/";
}
} // namespace

TEST_P (HostBlockLengths, AreReadInEitherWidthOrIgnored)
{
    const auto& c = GetParam();
    HostFeatures host (c.options);
    EXPECT_EQ (janglebolt::lv2::readHostMaxBlockLength (host.features.data()), c.maxBlockLengthRead);
}

// Runs for the ignored values too: a block length that reads as 0 must still give an instance.
TEST_P (HostBlockLengths, NeverStopThePluginFromStarting)
{
    const auto* descriptor = loadDescriptor();
    ASSERT_NE (descriptor, nullptr) << dlerror();
    EXPECT_STREQ (descriptor->URI, "https://pellmoorworks.com/plugins/janglebolt");

    HostFeatures host (GetParam().options);
    auto* instance = descriptor->instantiate (descriptor, 44100.0, bundlePath().c_str(), host.features.data());
    ASSERT_NE (instance, nullptr);
    descriptor->cleanup (instance);
}

// A null feature list and a list holding only the terminator are different inputs, so both go
// through the whole life of an instance.
TEST (HostWithoutFeatures, GetsAWorkingPlugin)
{
    EXPECT_EQ (janglebolt::lv2::readHostMaxBlockLength (nullptr), 0u);

    const auto* descriptor = loadDescriptor();
    ASSERT_NE (descriptor, nullptr) << dlerror();
    const LV2_Feature* none[] = { nullptr };
    for (const auto* const* features :
         { static_cast<const LV2_Feature* const*> (nullptr), static_cast<const LV2_Feature* const*> (none) })
    {
        auto* instance = descriptor->instantiate (descriptor, 48000.0, bundlePath().c_str(), features);
        ASSERT_NE (instance, nullptr);

        // Every port connected, one block of a length no host announced.
        std::vector<float> in (3000, 0.25f), outLeft (3000), outRight (3000);
        std::vector<float> controls (32, 0.0f);
        descriptor->connect_port (instance, 0, in.data());
        descriptor->connect_port (instance, 1, in.data());
        descriptor->connect_port (instance, 2, outLeft.data());
        descriptor->connect_port (instance, 3, outRight.data());
        // LV2 fixes the order: activate before the first run, and deactivate before cleanup.
        descriptor->activate (instance);
        descriptor->run (instance, 3000);
        EXPECT_TRUE (std::all_of (outLeft.begin(), outLeft.end(), [] (float v) { return std::isfinite (v); }));
        // The output starts zeroed, so a non-zero sample at index 2999 shows that processing
        // reached the end of the 3000-frame block.
        EXPECT_NE (outLeft.back(), 0.0f);
        descriptor->deactivate (instance);
        descriptor->cleanup (instance);
    }
}

namespace
{
struct StateTextCase
{
    const char* what;
    std::string text;
    bool accepted;
};

std::ostream& operator<< (std::ostream& stream, const StateTextCase& c)
{
    return stream << c.what;
}

std::string encoded (const std::string& bytes)
{
    return janglebolt::lv2::encodeStateText (juce::MemoryBlock (bytes.data(), bytes.size())).toStdString();
}

// The text is a byte count, a dot, then six bits per character. Most malformed cases break one
// rule only: five bytes need seven characters, so "-5.AAAAAAA" fails on its sign alone, and two
// bytes need three, so "2.A/A" fails on the slash. "9.AAAA" would need twelve characters and
// "1.AAAA" only two. The size limit is tested at 524288 bytes and one above.
const StateTextCase stateTextCases[] = {
    { "the framework's own text", encoded ("VC2!state"), true },
    { "one byte", encoded ("x"), true },
    { "the largest state", encoded (std::string (512 * 1024, 'a')), true },
    { "a state over the limit", encoded (std::string (512 * 1024 + 1, 'a')), false },
    { "a count of gigabytes", "2000000000." + std::string (16, 'A'), false },
    { "a negative count", "-5.AAAAAAA", false },
    { "no count", ".AAAA", false },
    { "no dot", "12AAAA", false },
    { "fewer characters than the count needs", "9.AAAA", false },
    { "more characters than the count needs", "1.AAAA", false },
    { "a character outside the alphabet", "2.A/A", false },
    { "RFC 4648 padding", "2.AA=", false },
    { "nothing", "", false },
};

class StateTexts : public ::testing::TestWithParam<StateTextCase>
{
};

INSTANTIATE_TEST_SUITE_P (Cases, StateTexts, ::testing::ValuesIn (stateTextCases));
} // namespace

TEST_P (StateTexts, AreDecodedOnlyWhenWellFormed)
{
    const auto& c = GetParam();
    // Known contents, nine characters without the terminating zero, show whether a rejected text
    // changed the caller's block.
    juce::MemoryBlock state ("untouched", 9);
    EXPECT_EQ (janglebolt::lv2::decodeStateText (c.text.data(), c.text.size(), state), c.accepted);
    if (!c.accepted)
    {
        EXPECT_EQ (state, juce::MemoryBlock ("untouched", 9));
    }
}

// The first sample has a zero byte in the middle, so its length of 13 is given explicitly;
// otherwise the string would end after five bytes. The two bytes of "ab" are 16 bits in three
// characters, which leaves two spare bits that must not become an extra byte.
TEST (StateTexts, GiveBackTheBytesThatWereEncoded)
{
    for (const auto& bytes :
         { std::string ("VC2!\x01\x00\xff<xml/>", 13), std::string (1000, '\x7f'), std::string ("ab") })
    {
        const auto text = encoded (bytes);
        juce::MemoryBlock state;
        ASSERT_TRUE (janglebolt::lv2::decodeStateText (text.data(), text.size(), state)) << text;
        EXPECT_EQ (std::string (static_cast<const char*> (state.getData()), state.getSize()), bytes);
    }
}

TEST (TurtleDecimals, ReadBackAsTheSameFloat)
{
    // Whole numbers keep a ".0" and very small ones use an exponent. 79.99999237f is the float
    // just below 80; "79.99999" is enough, since no other float lies closer to it.
    const std::pair<float, const char*> cases[] = {
        { 0.64f, "0.64" },       { 420.0f, "420.0" }, { -18.0f, "-18.0" },          { 0.0f, "0.0" },
        { 18000.0f, "18000.0" }, { 0.35f, "0.35" },   { 79.99999237f, "79.99999" }, { 1.0e-7f, "1e-07" },
    };
    for (const auto& [value, text] : cases)
    {
        EXPECT_EQ (janglebolt::lv2::formatDecimal (value), text);
        // Compared exactly, not within a tolerance: the text must lead back to the identical
        // float.
        EXPECT_EQ (std::strtof (janglebolt::lv2::formatDecimal (value).c_str(), nullptr), value);
    }
}
