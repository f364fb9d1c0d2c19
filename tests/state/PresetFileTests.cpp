/*
 * Checks preset files from end to end: loading, saving, and copying into the user preset folder.
 * Small helpers build preset text and write it to a scratch folder, so that a test can change one
 * detail of an otherwise valid preset. The failure tests take a fingerprint of the processor
 * before the operation and compare it afterwards, and the save failures also check that the disk
 * holds nothing new. Expected values follow from the numbers that validParams puts into the text,
 * so changing those numbers changes what several tests must expect.
 */
#include "StateTestSupport.h"

#include "state/PresetFiles.h"

#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace statetest;
using namespace janglebolt;

namespace
{
    // Spelled out here rather than read from presetParameterIds, so that a renamed or reordered id
    // shows up when the saved file is compared with this list. Tests address entries by position:
    // 3 is decay, 8 is material and 11 is output.
    const juce::String idsInOrder[] { "contact", "tightness", "weight", "decay", "sensitivity", "tone",
                                      "triggerLow", "triggerHigh", "material", "behavior", "mix", "output" };

    /** A hand-written preset: the given (id, value) attribute texts in order. */
    juce::String presetText (const std::vector<std::pair<juce::String, juce::String>>& params,
                             const juce::String& rootAttributes = "formatVersion=\"1\" name=\"Hand Made\"",
                             const juce::String& rootTag = "JangleboltPreset")
    {
        // The line ends are written out as CR LF, and attributes and values go in without
        // escaping, so callers must pass text that is already valid inside XML, or deliberately is
        // not.
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + rootTag + " " + rootAttributes + ">\r\n";
        for (const auto& [id, value] : params)
            text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\r\n";
        return text + "</" + rootTag + ">\r\n";
    }

    // Twelve distinct values inside 0 to 1, in steps of 0.07: contact gets 0.05, decay 0.05 + 0.07
    // * 3 = 0.26 and output 0.05 + 0.07 * 11 = 0.82. Being distinct, they reveal a value that
    // lands on the wrong parameter, and they let a text replacement of value="0.05" hit contact
    // alone.
    std::vector<std::pair<juce::String, juce::String>> validParams()
    {
        std::vector<std::pair<juce::String, juce::String>> params;
        for (int i = 0; i < numPresetParameters; ++i)
            params.emplace_back (idsInOrder[i], juce::String (0.05 + 0.07 * i));
        return params;
    }

    juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        // Creates missing parents too, so tests can name a file in a folder that does not exist
        // yet.
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // The null line-ending argument makes JUCE write the text as it stands; with a conversion,
        // the byte counts in the size-limit tests would no longer hold.
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // One way a load can fail. The file is made by a function and not up front, because its folder
    // exists only while the test that uses it runs.
    struct FailingLoadCase
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> makeFile;
        const char* message;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
    // failure would show the raw bytes of the struct.
    void PrintTo (const FailingLoadCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    juce::File presetWith (const juce::File& folder, const juce::String& text)
    {
        // The file name is fixed, so a second call for the same folder replaces the first file.
        return writeFile (folder.getChildFile ("case.janglebolt"), text);
    }

    // Replaces the id and the value at one position and keeps the count at twelve. A load that is
    // refused is therefore refused for that entry and not for a missing parameter.
    std::vector<std::pair<juce::String, juce::String>> editedParams (int index, const juce::String& id, const juce::String& value)
    {
        auto params = validParams();
        params[(size_t) index] = { id, value };
        return params;
    }

    // The table behind FailingPresetLoad, grouped by the message each case must produce. Among the
    // edited entries, "Contact" differs from a real id only in case, and 1.0000001 still lies
    // above 1 after rounding to float, where the next value after 1 is about 1.00000012.
    const std::vector<FailingLoadCase>& failingLoadCases()
    {
        using namespace PresetMessages;
        static const std::vector<FailingLoadCase> cases {
            { "Missing", [] (auto& f) { return f.getChildFile ("absent.janglebolt"); }, notReadable },
            { "AFolder", [] (auto& f) { auto d = f.getChildFile ("dir.janglebolt"); d.createDirectory(); return d; }, notReadable },
            { "OneByteTooLarge", [] (auto& f)
              {
                  auto text = presetText (validParams());
                  // Pads with an XML comment, which leaves the preset's meaning alone. The
                  // comment's delimiters take 4 + 3 = 7 bytes, so a text of 800 bytes gets 131073
                  // - 800 - 7 = 130266 letters and ends up one byte over the limit of 131072.
                  text = text.replaceFirstOccurrenceOf ("<PARAM", "<!--" + juce::String::repeatedString ("x", 131073 - (int) text.getNumBytesAsUTF8() - 7) + "--><PARAM");
                  auto file = presetWith (f, text);
                  // Confirms the padding sum; a file that came out smaller would not test the
                  // limit at all.
                  EXPECT_EQ (file.getSize(), 131073);
                  return file;
              }, notReadable },
            { "NotXml", [] (auto& f) { return presetWith (f, "just some words"); }, notSupported },
            { "EmptyFile", [] (auto& f) { return presetWith (f, ""); }, notSupported },
            { "WrongRoot", [] (auto& f) { return presetWith (f, presetText (validParams(), "formatVersion=\"1\"", "OtherPreset")); }, notSupported },
            { "FormatVersion2", [] (auto& f) { return presetWith (f, presetText (validParams(), "formatVersion=\"2\"")); }, notSupported },
            { "NoFormatVersion", [] (auto& f) { return presetWith (f, presetText (validParams(), "name=\"x\"")); }, notSupported },
            { "DocumentType", [] (auto& f)
              {
                  // The document type takes the place of the XML declaration, which is cut off up
                  // to and including its "?>". It names a device that never reaches an end, so a
                  // reader that followed the reference would not return.
                  return presetWith (f, "<!DOCTYPE JangleboltPreset SYSTEM \"/dev/zero\">" + presetText (validParams()).fromFirstOccurrenceOf ("?>", false, false));
              }, notSupported },
            { "ProcessingInstructionBeforeText", [] (auto& f)
              {
                  // Puts character data behind a processing instruction, where a check that stops
                  // at the first unusual node would not see it.
                  return presetWith (f, presetText (validParams()).replace ("</JangleboltPreset>", "<?x?>text</JangleboltPreset>"));
              }, notSupported },
            { "BypassAsThirteenth", [] (auto& f)
              {
                  // All twelve preset parameters are present and valid, so the extra bypass entry
                  // is the sole reason to refuse the file.
                  auto params = validParams();
                  params.emplace_back ("bypass", "1");
                  return presetWith (f, presetText (params));
              }, invalidParameterData },
            { "AutoGainInsteadOfOutput", [] (auto& f) { return presetWith (f, presetText (editedParams (11, "autoGain", "1"))); }, invalidParameterData },
            { "UnknownId", [] (auto& f) { return presetWith (f, presetText (editedParams (0, "Contact", "0.5"))); }, invalidParameterData },
            { "RepeatedId", [] (auto& f) { return presetWith (f, presetText (editedParams (1, "contact", "0.5"))); }, invalidParameterData },
            { "ValueAboveOne", [] (auto& f) { return presetWith (f, presetText (editedParams (3, "decay", "1.0000001"))); }, invalidParameterData },
            { "ValueBelowZero", [] (auto& f) { return presetWith (f, presetText (editedParams (3, "decay", "-0.001"))); }, invalidParameterData },
            { "ValueNaN", [] (auto& f) { return presetWith (f, presetText (editedParams (3, "decay", "nan"))); }, invalidParameterData },
            { "ValueMissing", [] (auto& f)
              {
                  // Only contact has this exact value, so one PARAM loses its value attribute
                  // while the other eleven stay complete.
                  return presetWith (f, presetText (validParams()).replace ("value=\"0.05\"", ""));
              }, invalidParameterData },
            { "AttributeNamedTwice", [] (auto& f)
              {
                  // Not well-formed XML, whichever of the two values a reader would take.
                  return presetWith (f, presetText (validParams()).replace ("value=\"0.05\"", "value=\"0.05\" value=\"7\""));
              }, notSupported },
            { "ChildThatIsNoParam", [] (auto& f)
              {
                  // The twelve parameters are still valid here; the additional element alone must
                  // be enough for a refusal.
                  return presetWith (f, presetText (validParams()).replace ("</JangleboltPreset>", "<Extra/></JangleboltPreset>"));
              }, invalidParameterData },
            { "TextInsideTheRoot", [] (auto& f)
              {
                  return presetWith (f, presetText (validParams()).replace ("</JangleboltPreset>", "stray words</JangleboltPreset>"));
              }, invalidParameterData },
            { "ElevenParams", [] (auto& f)
              {
                  // Every entry that remains is valid, which is what separates "incomplete" from
                  // "invalid parameter data".
                  auto params = validParams();
                  params.pop_back();
                  return presetWith (f, presetText (params));
              }, incomplete },
            { "EmptyRoot", [] (auto& f) { return presetWith (f, presetText ({})); }, incomplete },
        };
        return cases;
    }

    /** A processor with an edit, a redo step and Lock Output off, so that a
        load that went through would change something visible. */
    void prepareForLoad (JangleboltProcessor& processor)
    {
        // The contact edit stays in place, while the undo takes back the tone edit and leaves it
        // as the redo step. The undo has to come last, after both edits exist.
        processor.setParameterValue ("contact", 0.3f);
        processor.setParameterValue ("tone", 0.3f);
        processor.undo();
        processor.outputLocked = false;
    }
} // namespace

// Carries no state of its own; each case builds its scratch folder and processor inside the test
// body.
class FailingPresetLoad : public ::testing::TestWithParam<FailingLoadCase>
{
};

// Runs once per entry of failingLoadCases and checks three things: the load fails, it gives
// exactly the expected message, and the processor's fingerprint is the same as before.
TEST_P (FailingPresetLoad, ReportsItsMessageAndChangesNothing)
{
    TemporaryFolder scratch;
    const auto file = GetParam().makeFile (scratch.folder);

    JangleboltProcessor processor;
    prepareForLoad (processor);
    // Taken after the preparation and right before the load, so that any difference can only come
    // from the load.
    const auto before = fingerprint (processor);

    const auto result = processor.loadPresetFile (file);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), GetParam().message);
    EXPECT_TRUE (fingerprint (processor) == before);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (PresetFiles,
                          FailingPresetLoad,
                          ::testing::ValuesIn (failingLoadCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The counterpart of OneByteTooLarge: exactly 131072 bytes must still load. It also pins both ends
// of the path, from the text 1.0 to a decay of 1800, and from the name attribute to the preset
// name.
TEST (PresetFiles, AHandWrittenPresetAtTheSizeLimitLoads)
{
    TemporaryFolder scratch;
    auto params = validParams();
    params[3].second = "1.0"; // exactly 1 is allowed
    auto text = presetText (params);
    text = text.replaceFirstOccurrenceOf ("<PARAM", "<!--" + juce::String::repeatedString ("x", 131072 - (int) text.getNumBytesAsUTF8() - 7) + "--><PARAM");
    const auto file = writeFile (scratch.folder.getChildFile ("limit.janglebolt"), text);
    ASSERT_EQ (file.getSize(), 131072);

    JangleboltProcessor processor;
    // With the lock on, the load would keep the current output, and the 0.82 expected below would
    // not arrive.
    processor.outputLocked = false;
    const auto result = processor.loadPresetFile (file);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (processor.getPresetName(), "Hand Made");
    EXPECT_EQ (processor.getParameterValue ("decay"), 1800.0f);
    EXPECT_NEAR (normalisedValue (processor, "contact"), 0.05f, 1.0e-6f);
    EXPECT_NEAR (normalisedValue (processor, "output"), 0.82f, 1.0e-6f);
}

TEST (PresetFiles, SaveAndLoadRoundTripTwelveValuesAndName)
{
    TemporaryFolder scratch;
    // The sub folder does not exist yet, so saving has to create it.
    const auto file = scratch.folder.getChildFile ("sub folder").getChildFile ("Crunchy One.janglebolt");

    JangleboltProcessor source;
    source.outputLocked = false;
    source.loadFactoryPreset (3);
    source.setParameterValue ("decay", 333.0f);
    source.setParameterValue ("output", -7.25f);
    source.setParameterValue ("triggerLow", 17000.0f);
    // Saving renames the preset and clears the modified state, but it must not count as an edit:
    // the number of undo steps is compared again after the save.
    const auto steps = Access::undoSteps (source);

    ASSERT_TRUE (source.savePresetFile (file).wasOk());
    EXPECT_EQ (source.getPresetName(), "Crunchy One");
    EXPECT_FALSE (source.isPresetModified());
    EXPECT_EQ (Access::undoSteps (source), steps);

    JangleboltProcessor target;
    target.outputLocked = false;
    ASSERT_TRUE (target.loadPresetFile (file).wasOk());
    EXPECT_EQ (target.getPresetName(), "Crunchy One");
    EXPECT_FALSE (target.isPresetModified());

    // Compared as normalised values with a small tolerance, since the values pass through text and
    // through each parameter's range on the way.
    for (int i = 0; i < numPresetParameters; ++i)
        EXPECT_NEAR (normalisedValue (target, presetParameterIds[(size_t) i]),
                     normalisedValue (source, presetParameterIds[(size_t) i]),
                     1.0e-6f)
            << presetParameterIds[(size_t) i];

    // The whole load must be one undo step. A single undo brings back both the name and the decay
    // that the fresh instance had before.
    ASSERT_TRUE (target.canUndo());
    target.undo();
    EXPECT_EQ (target.getPresetName(), "Loose Bridge");
    EXPECT_NEAR (target.getParameterValue ("decay"), 420.0f, 1.0e-3f);
}

TEST (PresetFiles, SavedTextIsUtf8WithCrLfAndNoByteOrderMark)
{
    TemporaryFolder scratch;
    const auto file = scratch.folder.getChildFile ("Format.janglebolt");
    JangleboltProcessor processor;
    // Bypass is not part of a preset. If it were written, the child count and the id order checked
    // below would no longer match.
    processor.setParameterValue ("bypass", 1.0f);
    ASSERT_TRUE (processor.savePresetFile (file).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    // A UTF-8 byte order mark would put 0xEF here.
    EXPECT_EQ (data[0], '<');

    int lineEnds = 0;
    // Accepts CR and LF only as a pair. A lone LF fails the first check, CR CR LF fails the
    // second, and a CR with no LF after it fails in the other branch.
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            ++lineEnds;
            EXPECT_TRUE (i > 0 && data[i - 1] == '\r') << "bare LF at " << i;
            EXPECT_FALSE (i > 1 && data[i - 2] == '\r') << "doubled CR at " << i;
        }
        else if (data[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < bytes.getSize() && data[i + 1] == '\n');
        }
    }
    // Twelve PARAM lines and the root's opening line already make 13; the declaration and the
    // closing tag may add more.
    EXPECT_GE (lineEnds, 13);

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("JangleboltPreset"));
    EXPECT_EQ (xml->getIntAttribute ("formatVersion"), 1);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Format");
    // Attribute order means nothing to an XML reader, but here it is pinned so that the saved text
    // keeps its layout.
    EXPECT_EQ (xml->getAttributeName (0), "formatVersion");
    EXPECT_EQ (xml->getAttributeName (1), "name");
    ASSERT_EQ (xml->getNumChildElements(), numPresetParameters);
    for (int i = 0; i < numPresetParameters; ++i)
    {
        const auto* param = xml->getChildElement (i);
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (param->getAttributeName (0), "id");
        EXPECT_EQ (param->getAttributeName (1), "value");
        EXPECT_EQ (param->getStringAttribute ("id"), idsInOrder[i]);
    }
}

// Material has four choices at 0, 1/3, 2/3 and 1. The file's 0.4 gives 0.4 * 3 = 1.2, which rounds
// to choice 1, or 1/3 normalised. The preset must count as unmodified even though the live value
// differs from the one in the file.
TEST (PresetFiles, MaterialSnapsToTheNearestChoice)
{
    TemporaryFolder scratch;
    const auto file = presetWith (scratch.folder, presetText (editedParams (8, "material", "0.4")));

    JangleboltProcessor processor;
    ASSERT_TRUE (processor.loadPresetFile (file).wasOk());
    EXPECT_EQ (processor.getParameterValue ("material"), 1.0f); // Sheet Metal
    EXPECT_NEAR (normalisedValue (processor, "material"), 1.0f / 3.0f, 1.0e-6f);
    EXPECT_FALSE (processor.isPresetModified());
}

TEST (PresetFiles, LocksKeepMixAndOutputAndThePresetIsNotModified)
{
    TemporaryFolder scratch;
    const auto file = presetWith (scratch.folder, presetText (validParams()));

    JangleboltProcessor processor;
    // Both values differ from the file's 0.75 and 0.82, so a lock that did not hold would show.
    processor.setParameterValue ("mix", 0.9f);
    processor.setParameterValue ("output", -3.0f);
    processor.mixLocked = true;
    processor.outputLocked = true;

    ASSERT_TRUE (processor.loadPresetFile (file).wasOk());
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.9f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("output"), -3.0f, 1.0e-5f);
    // Shows that the load did take effect for a parameter that is not locked.
    EXPECT_NEAR (normalisedValue (processor, "contact"), 0.05f, 1.0e-6f);
    EXPECT_FALSE (processor.isPresetModified());
}

// The first file has a name attribute that differs from its file name; the second has none, so its
// file name without the extension is used.
TEST (PresetFiles, TheNameAttributeWinsAndTheFileNameIsTheFallback)
{
    TemporaryFolder scratch;
    JangleboltProcessor processor;

    ASSERT_TRUE (processor.loadPresetFile (writeFile (scratch.folder.getChildFile ("File Name.janglebolt"),
                                                      presetText (validParams(), "formatVersion=\"1\" name=\"Inner Name\"")))
                     .wasOk());
    EXPECT_EQ (processor.getPresetName(), "Inner Name");

    ASSERT_TRUE (processor.loadPresetFile (writeFile (scratch.folder.getChildFile ("Only File.janglebolt"),
                                                      presetText (validParams(), "formatVersion=\"1\"")))
                     .wasOk());
    EXPECT_EQ (processor.getPresetName(), "Only File");
}

// Loads on a second thread while this one holds the state lock. The second thread is essential,
// because the lock is re-entrant and a load on this thread would pass straight through it.
TEST (PresetFiles, LoadingWaitsForTheStateLockBeforeApplying)
{
    TemporaryFolder scratch;
    const auto file = presetWith (scratch.folder, presetText (validParams()));
    JangleboltProcessor processor;
    std::atomic<bool> loaded { false };

    {
        const juce::ScopedLock held (processor.stateLock);
        std::thread loader ([&] { loaded = processor.loadPresetFile (file).wasOk(); });
        // Gives the loader time to reach the lock; without the pause, the checks could pass merely
        // because the thread had not started.
        juce::Thread::sleep (50);
        EXPECT_FALSE (loaded.load());
        EXPECT_EQ (processor.getParameterValue ("contact"), 0.64f);
        // Lets the loader in before the join, which would otherwise wait forever. The lock is
        // taken again when this object goes out of scope, just before the outer holder releases
        // it.
        juce::ScopedUnlock released (processor.stateLock);
        loader.join();
    }

    EXPECT_TRUE (loaded.load());
}

TEST (PresetFiles, SaveFailuresLeaveTheTargetAndTheInstanceAlone)
{
    TemporaryFolder scratch;
    JangleboltProcessor processor;
    processor.setParameterValue ("contact", 0.2f);
    const auto before = fingerprint (processor);

    // The parent "folder" is a file: the folder cannot be created.
    const auto blocker = writeFile (scratch.folder.getChildFile ("blocker"), "I am a file");
    const auto underFile = processor.savePresetFile (blocker.getChildFile ("x.janglebolt"));
    EXPECT_TRUE (underFile.failed());
    EXPECT_TRUE (underFile.getErrorMessage().isNotEmpty());

    // The target is a folder with something in it: it cannot be replaced.
    const auto folderTarget = scratch.folder.getChildFile ("taken.janglebolt");
    // Writing the inner file also creates taken.janglebolt as a folder, because writeFile creates
    // the parent.
    writeFile (folderTarget.getChildFile ("inside.txt"), "keep me");
    const auto onFolder = processor.savePresetFile (folderTarget);
    EXPECT_EQ (onFolder.getErrorMessage(), PresetMessages::couldNotSave);
    EXPECT_EQ (folderTarget.getChildFile ("inside.txt").loadFileAsString(), "keep me");

    EXPECT_TRUE (fingerprint (processor) == before);
    // Not recursive: the two entries are the blocker file and the taken.janglebolt folder.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2)
        << "no temporary file may be left behind";
}

TEST (PresetFiles, AWriteThatRunsOutOfSpaceLeavesTheOldFileUntouched)
{
    TemporaryFolder scratch;
    const auto target = writeFile (scratch.folder.getChildFile ("Existing.janglebolt"), "old contents");
    JangleboltProcessor processor;
    processor.setParameterValue ("contact", 0.2f);
    const auto before = fingerprint (processor);

    // A file-size limit makes every write past 64 bytes fail, even as root.
    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // returns an error instead, so this must happen before the limit is lowered.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit changes, so the original can be put back without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto result = processor.savePresetFile (target);

    // The limit applies to the whole process, so it is lifted before the checks and before
    // anything else writes a file.
    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result.getErrorMessage(), PresetMessages::couldNotSave);
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_TRUE (fingerprint (processor) == before);
    // One file means that the old preset is there and no partly written temporary file is left
    // beside it.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

//==============================================================================
TEST (UserPresets, TheFolderIsInTheApplicationDataFolderAndNotCreated)
{
    const auto folder = getUserPresetsFolder();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Pellmoor Works/Janglebolt/User Presets"));
    EXPECT_TRUE (folder.getFullPathName().startsWith (juce::File ("~").getFullPathName()));
    // The name comes from the temporary home that the test program sets up before the first test
    // runs.
    EXPECT_TRUE (folder.getFullPathName().contains ("janglebolt-state-tests")) << "tests must not touch the real folder";
}

// The last argument is the result of the load or save that came before; a success lets the import
// go ahead.
TEST (UserPresets, ImportCopiesOnceAndNumbersADifferentFileOfTheSameName)
{
    TemporaryFolder scratch;
    const auto userFolder = scratch.folder.getChildFile ("User Presets");
    ASSERT_TRUE (userFolder.createDirectory());
    const auto elsewhere = scratch.folder.getChildFile ("Elsewhere");
    const auto chosen = writeFile (elsewhere.getChildFile ("Grit.janglebolt"), presetText (validParams()));

    EXPECT_TRUE (importIntoUserPresets (chosen, userFolder, juce::Result::ok()).wasOk());
    EXPECT_TRUE (userFolder.getChildFile ("Grit.janglebolt").hasIdenticalContentTo (chosen));

    // Identical content again: no second copy.
    EXPECT_TRUE (importIntoUserPresets (chosen, userFolder, juce::Result::ok()).wasOk());
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A different file of the same name gets a numbered copy.
    const auto other = writeFile (scratch.folder.getChildFile ("Other/Grit.janglebolt"), presetText (editedParams (0, "contact", "0.9")));
    // The contact value of 0.9 instead of 0.05 makes the contents differ, so the existing copy
    // must stay and the new one goes to Grit(2).
    EXPECT_TRUE (importIntoUserPresets (other, userFolder, juce::Result::ok()).wasOk());
    EXPECT_TRUE (userFolder.getChildFile ("Grit(2).janglebolt").hasIdenticalContentTo (other));
    EXPECT_TRUE (userFolder.getChildFile ("Grit.janglebolt").hasIdenticalContentTo (chosen));
}

TEST (UserPresets, ImportLeavesFailuresAndFilesAlreadyThereAlone)
{
    TemporaryFolder scratch;
    const auto userFolder = scratch.folder.getChildFile ("User Presets");
    ASSERT_TRUE (userFolder.createDirectory());
    const auto inside = writeFile (userFolder.getChildFile ("Here.janglebolt"), presetText (validParams()));
    const auto elsewhere = writeFile (scratch.folder.getChildFile ("There.janglebolt"), presetText (validParams()));

    const auto failure = juce::Result::fail (PresetMessages::incomplete);
    // An earlier failure is handed back with its message and nothing is copied, which the file
    // count below confirms.
    EXPECT_EQ (importIntoUserPresets (elsewhere, userFolder, failure).getErrorMessage(), PresetMessages::incomplete);
    EXPECT_TRUE (importIntoUserPresets (inside, userFolder, juce::Result::ok()).wasOk());
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A copy that cannot be made is reported with its own message.
    const auto missingFolder = scratch.folder.getChildFile ("blocker");
    writeFile (missingFolder, "a file where the folder should be");
    EXPECT_EQ (importIntoUserPresets (elsewhere, missingFolder, juce::Result::ok()).getErrorMessage(),
               PresetMessages::couldNotCopy);
}

// The save runs while the import's arguments are evaluated, so the file exists by the time the
// import looks at it. The user folder is not created here beforehand; the first save has to do it.
TEST (UserPresets, SavingIntoTheFolderMakesNoCopyAndElsewhereMakesOne)
{
    TemporaryFolder scratch;
    const auto userFolder = scratch.folder.getChildFile ("User Presets");
    JangleboltProcessor processor;

    const auto inside = userFolder.getChildFile ("Mine.janglebolt");
    EXPECT_TRUE (importIntoUserPresets (inside, userFolder, processor.savePresetFile (inside)).wasOk());
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto outside = scratch.folder.getChildFile ("Out/Theirs.janglebolt");
    EXPECT_TRUE (importIntoUserPresets (outside, userFolder, processor.savePresetFile (outside)).wasOk());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Theirs.janglebolt").hasIdenticalContentTo (outside));
    EXPECT_EQ (processor.getPresetName(), "Theirs");
}
