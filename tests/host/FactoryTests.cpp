// Talks to the VST3 module's exported factory directly, below any hosting
// framework, to check the identity a host reads before it creates anything.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include "Vst3ModuleFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>

namespace
{
using GetFactoryFunction = Steinberg::IPluginFactory* (*) ();
using EntryFunction = bool (*) (void*);
using ExitFunction = bool (*) ();


// Formats the 16 ID bytes as four groups of eight hex digits, so a failed comparison prints two
// readable strings. An ID that begins with the bytes AB CD EF 01 comes out beginning "ABCDEF01".
std::string classIdWords (const Steinberg::TUID id)
{
    // Each 32-bit word of the ID is stored big-endian on this platform.
    char text[40];
    // The words must start at zero, because the loop below builds each one by shifting what is
    // there and adding the next byte.
    std::array<unsigned, 4> words {};
    // The cast to unsigned char matters where char is signed: AB would otherwise widen to FFFFFFAB
    // and spoil the upper digits of its word.
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            words[w] = (words[w] << 8) | (unsigned char) id[w * 4 + b];
    // Four groups of eight digits and three spaces make 35 characters, 36 with the terminator,
    // which fits the 40 bytes of the buffer.
    std::snprintf (text, sizeof (text), "%08X %08X %08X %08X", words[0], words[1], words[2], words[3]);
    return text;
}

// Narrows each 16-bit unit to one char, so the result is faithful only for ASCII text such as the
// names expected here.
std::string plainText (const Steinberg::Vst::String128 text)
{
    std::string result;
    // Stops at the first zero or after 128 units, so a full array without a terminator is not read
    // past its end.
    for (size_t i = 0; i < 128 && text[i] != 0; ++i)
        result += (char) text[i];
    return result;
}

// Loads and initialises the module anew for each test, leaving the test with only the factory
// function; the factories it obtains are its own to release.
class VST3Module : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the module's functions at once, so a missing one fails here with a
        // message and not in the middle of a test. RTLD_LOCAL keeps its symbols out of later
        // lookups by other libraries.
        handle = dlopen (vst3ModuleFile().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        // The module's entry function has to succeed before the factory is asked for, and it takes
        // the handle that dlopen returned.
        auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        ASSERT_NE (entry, nullptr);
        ASSERT_TRUE (entry (handle));
        getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
    }

    void TearDown() override
    {
        if (handle != nullptr)
        {
            // This also runs after a SetUp that failed part-way, hence the null checks. ModuleExit
            // is code inside the module, so it has to be called before dlclose.
            if (auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")))
                exit();
            dlclose (handle);
        }
    }

    void* handle = nullptr;
    // Points into the loaded module, so it may be called only between SetUp and TearDown.
    GetFactoryFunction getFactory = nullptr;
};
} // namespace

TEST_F (VST3Module, FactoryInfoNamesTheMakerOnly)
{
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Pellmoor Works");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // An exact comparison: one more or one fewer flag bit fails the test.
    EXPECT_EQ (info.flags, 16);
    factory->release();
}

TEST_F (VST3Module, TwoClassesWithTheirIdsCategoriesAndVersions)
{
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    // An assertion, because the loop below relies on indices 0 and 1 both being there.
    ASSERT_EQ (factory->countClasses(), 2);

    // The version and subcategory fields come from the second factory interface. A successful
    // query adds a reference, so this test ends with two releases.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    struct Expected
    {
        const char* category;
        const char* classId;
    };
    // The position in this table is the class index, so the order is checked too: component first,
    // controller second. The two IDs differ only in their second word.
    const Expected expected[] = {
        { "Audio Module Class", "ABCDEF01 9182FAEB 506D776B 4A676274" },
        { "Component Controller Class", "ABCDEF01 1234ABCD 506D776B 4A676274" },
    };

    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, expected[i].category);
        // Hosts store the class ID in their projects to find the plug-in again, so a changed ID
        // would break existing projects.
        EXPECT_EQ (classIdWords (info.cid), expected[i].classId);
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_STREQ (info.name, "Janglebolt");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx|Distortion");
        EXPECT_STREQ (info.vendor, "Pellmoor Works");
        EXPECT_STREQ (info.version, "0.1.1");
        EXPECT_STREQ (info.sdkVersion, "VST 3.8.0");
    }

    factory2->release();
    factory->release();
}

// Follows the first factory's count: 1 on arrival, 2 after addRef, 1 after release, 2 while
// factory3 is held, 1 when that is released, 0 at the end.
TEST_F (VST3Module, EveryCallReturnsANewCallerOwnedFactory)
{
    auto* first = getFactory();
    auto* second = getFactory();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    // Each arrives with a reference count of one, held by the caller.
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (second->release(), 0u);
    // The second factory has just reached zero; the first must go on answering regardless.
    EXPECT_EQ (first->countClasses(), 2);

    Steinberg::IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ (first->queryInterface (Steinberg::IPluginFactory3_iid, reinterpret_cast<void**> (&factory3)),
               Steinberg::kResultOk);
    Steinberg::PClassInfoW info;
    EXPECT_EQ (factory3->getClassInfoUnicode (1, &info), Steinberg::kResultOk);
    EXPECT_STREQ (info.category, "Component Controller Class");
    // Has to come before the last release, which expects to give back the only reference left.
    factory3->release();
    EXPECT_EQ (first->release(), 0u);
}

TEST_F (VST3Module, ExportsTheWindowsEntryPointsToo)
{
    // Runs in this order on a module that ModuleEntry has already initialised; TearDown still
    // calls ModuleExit afterwards.
    for (auto* name : { "InitDll", "ExitDll" })
    {
        auto entry = reinterpret_cast<bool (*) ()> (dlsym (handle, name));
        ASSERT_NE (entry, nullptr) << name;
        EXPECT_TRUE (entry()) << name;
    }
}

TEST_F (VST3Module, ControllerOffersOneFactoryProgramList)
{
    using namespace Steinberg;
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PClassInfo componentInfo, controllerInfo;
    ASSERT_EQ (factory->getClassInfo (0, &componentInfo), kResultOk);
    ASSERT_EQ (factory->getClassInfo (1, &controllerInfo), kResultOk);

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    // Both objects are created from the class IDs the factory itself reports, with index 0 as the
    // component and index 1 as the controller.
    ASSERT_EQ (factory->createInstance (componentInfo.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_EQ (factory->createInstance (controllerInfo.cid, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)), kResultOk);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    // Connect the two halves the way a host does.
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint)), kResultOk);
    ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint)), kResultOk);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (controller->queryInterface (Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)), kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    EXPECT_EQ (plainText (list.name), "Factory Presets");

    // Hosts list the program by name; a nameless one shows as a blank entry.
    Vst::String128 programName {};
    // The name is looked up by the list's own ID, not by the list index 0 used above.
    ASSERT_EQ (units->getProgramName (list.id, 0, programName), kResultOk);
    EXPECT_EQ (plainText (programName), "Default");
    EXPECT_EQ (controller->getParameterCount(), 14);

    // Undoes the setup in order: the halves are disconnected while both still live, then
    // terminated, then released, and the factory goes last.
    units->release();
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    factory->release();
}
