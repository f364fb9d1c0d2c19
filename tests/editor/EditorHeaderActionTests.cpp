// Header actions, menus and the file dialogs' answers, against a temporary
// User Presets folder. Menus and dialogs are answered through the same
// handlers their asynchronous callbacks call.

#include "EditorTestSupport.h"

#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"

using editortest::control;

namespace
{
// Gives each test its own folder tree and hands the editor its User Presets folder, so no preset
// of the person running the tests is read or written.
struct HeaderActions : ::testing::Test
{
    // TemporaryFile only picks an unused name here. The path becomes a folder when the constructor
    // creates its children, because createDirectory also makes missing parents.
    juce::TemporaryFile scratch;
    juce::File root = scratch.getFile();
    juce::File userPresets = root.getChildFile ("User Presets");
    juce::File elsewhere = root.getChildFile ("Elsewhere");

    JangleboltProcessor processor;
    // The editor refers to the processor, so it is declared after it and destroyed before it.
    std::unique_ptr<JangleboltEditor> editor;
    juce::StringArray warnings;

    HeaderActions()
    {
        EXPECT_TRUE (userPresets.createDirectory().wasOk());
        EXPECT_TRUE (elsewhere.createDirectory().wasOk());
        editor = std::make_unique<JangleboltEditor> (processor, userPresets);
        // Replaces the message box with a list. Tests can then check the exact wording, and also
        // that nothing was shown.
        panel().showWarning = [this] (const juce::String& message) { warnings.add (message); };
    }
    ~HeaderActions() override
    {
        // The editor goes first, while its preset folder still exists.
        editor.reset();
        root.deleteRecursively();
    }

    JangleboltPanel& panel() { return editor->getPanel(); }
    float value (const char* id) const { return processor.getParameterValue (id); }

    /** A valid preset file with the current sound and `tone` set to `tone`. */
    juce::File writePreset (const juce::File& file, float tone)
    {
        // The sound is changed only for the time of the save, then tone is put back. A later load
        // of the file therefore shows as a change of tone.
        const auto before = value ("tone");
        testutil::setPlain (processor, "tone", tone);
        EXPECT_TRUE (processor.savePresetFile (file).wasOk());
        testutil::setPlain (processor, "tone", before);
        return file;
    }

    // Flattens a menu into pairs of ID and text that can be compared in one go. Headers become -1
    // and separators -2, which cannot clash with the positive IDs of real items.
    std::vector<std::pair<int, juce::String>> menuItems (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.emplace_back (item.isSectionHeader ? -1 : item.isSeparator ? -2 : item.itemID, item.text);
        }
        return items;
    }
};

using Items = std::vector<std::pair<int, juce::String>>;
} // namespace

TEST_F (HeaderActions, SteppingWrapsBothWaysAndStartsAUserPresetFromTheFirst)
{
    // Controls are looked up by name, not by the text they show.
    auto& previous = control (panel(), "<");
    auto& next = control (panel(), ">");

    // A new processor stands on the first factory preset, Loose Bridge. Going back wraps to the
    // last one, and going forward from there wraps to the first again.
    previous.onClick();
    EXPECT_EQ (processor.getPresetName(), "Small Mechanism");
    next.onClick();
    EXPECT_EQ (processor.getPresetName(), "Loose Bridge");

    // Saving makes Mine the current preset, which has no place in the factory list. Stepping then
    // counts from the first entry: forward gives the second, Paper Cone, and back gives the last.
    ASSERT_TRUE (processor.savePresetFile (userPresets.getChildFile ("Mine.janglebolt")).wasOk());
    next.onClick();
    EXPECT_EQ (processor.getPresetName(), "Paper Cone");

    ASSERT_TRUE (processor.savePresetFile (userPresets.getChildFile ("Mine.janglebolt")).wasOk());
    previous.onClick();
    EXPECT_EQ (processor.getPresetName(), "Small Mechanism");
    // The button keeps the name Loose Bridge while its text follows the current preset. More text
    // comes after the preset name, hence startsWith.
    EXPECT_TRUE (control (panel(), "Loose Bridge").getButtonText().startsWith ("Small Mechanism"));
}

TEST_F (HeaderActions, PresetMenuListsFactoryThenUserFilesSortedIgnoringCase)
{
    writePreset (userPresets.getChildFile ("beta.janglebolt"), 0.1f);
    writePreset (userPresets.getChildFile ("Alpha.janglebolt"), 0.2f);
    writePreset (userPresets.getChildFile ("gamma.janglebolt"), 0.3f);
    // None of the next four entries may be listed: a wrong extension, a second extension after the
    // right one, a preset in a subfolder, and a folder whose name ends like a preset.
    userPresets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    userPresets.getChildFile ("Alpha.janglebolt.bak").replaceWithText ("not a preset");
    writePreset (userPresets.getChildFile ("Sub").getChildFile ("Nested.janglebolt"), 0.4f);
    ASSERT_TRUE (userPresets.getChildFile ("Folder.janglebolt").createDirectory().wasOk());

    // Filled by createPresetMenu in menu order. The answer is looked up in this list later, so
    // both calls must get the same one.
    juce::Array<juce::File> listed;
    const auto items = menuItems (panel().createPresetMenu (listed));

    // Factory items start at 1 because a dismissed menu answers 0. User files start at 1000, so ID
    // 1001 is entry 1 of the list.
    Items expected{ { -1, "Factory Presets" } };
    for (int i = 0; i < janglebolt::factoryPresetNames.size(); ++i)
        expected.emplace_back (i + 1, janglebolt::factoryPresetNames[i]);
    expected.emplace_back (-2, "");
    expected.emplace_back (-1, "User Presets");
    expected.emplace_back (1000, "Alpha");
    expected.emplace_back (1001, "beta");
    expected.emplace_back (1002, "gamma");
    EXPECT_EQ (items, expected);

    // The answer loads the file the item stood for.
    panel().handlePresetMenuResult (1001, listed);
    EXPECT_EQ (processor.getPresetName(), "beta");
    EXPECT_NEAR (value ("tone"), 0.1f, 1e-5f);
    EXPECT_TRUE (warnings.isEmpty());

    // ID 4 is factory entry 3, as those IDs are one higher than the index.
    panel().handlePresetMenuResult (4, listed);
    EXPECT_EQ (processor.getPresetName(), janglebolt::factoryPresetNames[3]);
}

TEST_F (HeaderActions, AnEmptyFolderGivesNoUserSection)
{
    juce::Array<juce::File> listed;
    const auto items = menuItems (panel().createPresetMenu (listed));
    // One header and eight factory presets; the separator and the second header are left out
    // together.
    EXPECT_EQ (items.size(), 9u);
    EXPECT_TRUE (listed.isEmpty());
}

TEST_F (HeaderActions, AUserPresetDeletedWhileTheMenuWasOpenFailsAndChangesNothing)
{
    writePreset (userPresets.getChildFile ("Gone.janglebolt"), 0.9f);
    juce::Array<juce::File> listed;
    panel().createPresetMenu (listed);
    // The list is fixed when the menu is built, so it still holds the file after the deletion
    // below.
    ASSERT_EQ (listed.size(), 1);
    ASSERT_TRUE (listed[0].deleteFile());

    // Moves away from the saved sound first, so a load that went through in spite of the missing
    // file would show in the values and the name.
    processor.loadFactoryPreset (2);
    const auto before = processor.captureSnapshot();
    panel().handlePresetMenuResult (1000, listed);
    // Joining the list checks the wording and the number of messages together, since a second one
    // would add a bar and more text.
    EXPECT_EQ (warnings.joinIntoString ("|"), "This is not a readable Janglebolt preset.");
    EXPECT_EQ (processor.captureSnapshot().values, before.values);
    EXPECT_EQ (processor.getPresetName(), before.presetName);

    warnings.clear();
    // A dismissed menu, then an ID whose index 1 lies past the single captured file. Both are
    // ignored without a message.
    panel().handlePresetMenuResult (0, listed);
    panel().handlePresetMenuResult (1001, listed); // beyond the captured list
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (processor.captureSnapshot().values, before.values);
}

TEST_F (HeaderActions, SaveDialogAnswers)
{
    // Cancel: nothing written, nothing shown.
    panel().handlePresetDialogResult ({}, true);
    // An empty File stands for Cancel, and the second argument is true for the save dialog and
    // false for the load dialog. The count includes folders, so a stray one would be noticed too.
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (userPresets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A name typed without extension gets it.
    testutil::setPlain (processor, "tone", 0.25f);
    panel().handlePresetDialogResult (userPresets.getChildFile ("Crunchy"), true);
    EXPECT_TRUE (userPresets.getChildFile ("Crunchy.janglebolt").existsAsFile());
    // The typed name is not used as it stands, so no second file without the extension is left
    // behind.
    EXPECT_FALSE (userPresets.getChildFile ("Crunchy").exists());
    EXPECT_EQ (processor.getPresetName(), "Crunchy");
    EXPECT_TRUE (control (panel(), "Loose Bridge").getButtonText().startsWith ("Crunchy  v"));

    // The same name typed again without extension would replace that preset
    // without the dialog having asked: the panel asks, and Cancel keeps it.
    const auto crunchy = userPresets.getChildFile ("Crunchy.janglebolt");
    // The old content is kept for comparison, and tone is then moved so that a replacement would
    // differ from it.
    const auto saved = crunchy.loadFileAsString();
    testutil::setPlain (processor, "tone", 0.5f);
    std::function<void (bool)> pendingAnswer;
    // The real question is answered later, after the handler has returned. Storing the callback
    // imitates that: nothing may be written until the test calls it.
    panel().askToReplace = [&] (const juce::File& existing, std::function<void (bool)> answer)
    {
        EXPECT_EQ (existing, crunchy);
        pendingAnswer = answer;
    };
    panel().handlePresetDialogResult (userPresets.getChildFile ("Crunchy"), true);
    ASSERT_TRUE (pendingAnswer != nullptr);
    pendingAnswer (false);
    EXPECT_EQ (crunchy.loadFileAsString(), saved);
    // Cleared so that the next check can only pass if the panel asks a second time.
    pendingAnswer = nullptr;
    panel().handlePresetDialogResult (userPresets.getChildFile ("Crunchy"), true);
    ASSERT_TRUE (pendingAnswer != nullptr);
    pendingAnswer (true);
    EXPECT_NE (crunchy.loadFileAsString(), saved) << "replaced once confirmed";
    // A confirmed save makes the current sound the stored one, so nothing counts as modified.
    EXPECT_FALSE (processor.isPresetModified());

    // Choosing the existing file itself was confirmed by the dialog: no second question.
    pendingAnswer = nullptr;
    panel().handlePresetDialogResult (crunchy, true);
    EXPECT_TRUE (pendingAnswer == nullptr);

    // Saved elsewhere with a name that clashes with a different file in User
    // Presets: written there, and copied in under a new name.
    testutil::setPlain (processor, "tone", 0.75f);
    panel().handlePresetDialogResult (elsewhere.getChildFile ("Crunchy.janglebolt"), true);
    EXPECT_TRUE (elsewhere.getChildFile ("Crunchy.janglebolt").existsAsFile());
    // One is the earlier Crunchy, which must not be overwritten, and the other is the copy under
    // its new name. Tone was moved to 0.75 beforehand, so the two really differ in content.
    EXPECT_EQ (userPresets.getNumberOfChildFiles (juce::File::findFiles, "*.janglebolt"), 2);
    EXPECT_FALSE (userPresets.getChildFile ("Crunchy.janglebolt")
                      .hasIdenticalContentTo (elsewhere.getChildFile ("Crunchy.janglebolt")));
    EXPECT_TRUE (warnings.isEmpty());

    // A folder that cannot be made (a file stands where it would be): the
    // system's own message, and the current preset unchanged.
    const auto before = processor.getPresetName();
    // A plain file stands where the target's parent folder would have to be, so creating that
    // folder has to fail.
    const auto notAFolder = root.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    panel().handlePresetDialogResult (notAFolder.getChildFile ("x.janglebolt"), true);
    // The expected text comes from making the same failing call here, so the test holds whatever
    // the system's wording or language. The next line rules out two empty strings matching.
    EXPECT_EQ (warnings.joinIntoString ("|"), notAFolder.createDirectory().getErrorMessage());
    EXPECT_FALSE (warnings.joinIntoString ("|").isEmpty());
    EXPECT_EQ (processor.getPresetName(), before);
}

TEST_F (HeaderActions, LoadDialogAnswers)
{
    // Written before mix is changed, so the file holds another mix than the 0.9 set below. Without
    // that difference the lock would have nothing to protect.
    const auto outside = writePreset (elsewhere.getChildFile ("Outside.janglebolt"), 0.05f);
    processor.mixLocked = true;
    testutil::setPlain (processor, "mix", 0.9f);

    panel().handlePresetDialogResult (outside, false);
    EXPECT_EQ (processor.getPresetName(), "Outside");
    EXPECT_NEAR (value ("tone"), 0.05f, 1e-5f);
    EXPECT_NEAR (value ("mix"), 0.9f, 1e-5f) << "Lock Mix is honoured";
    // The slider has to follow as well: a load refreshes the controls from the processor, and the
    // locked value must survive that.
    EXPECT_NEAR (panel().findNamedSlider ("mix")->slider.getValue(), 0.9, 1e-5);
    EXPECT_TRUE (userPresets.getChildFile ("Outside.janglebolt").hasIdenticalContentTo (outside)) << "imported";
    EXPECT_TRUE (warnings.isEmpty());

    const auto damaged = elsewhere.getChildFile ("Damaged.janglebolt");
    damaged.replaceWithText ("PK\x03\x04 this is an archive, not a preset");
    // Taken after the good load, so the checks below compare with Outside and not with the initial
    // sound.
    const auto before = processor.captureSnapshot();
    panel().handlePresetDialogResult (damaged, false);
    ASSERT_EQ (warnings.size(), 1);
    // The load dialog words this differently from the preset menu, which calls an entry
    // unreadable.
    EXPECT_EQ (warnings[0], "This file is not a supported Janglebolt preset.");
    EXPECT_EQ (processor.captureSnapshot().values, before.values);
    EXPECT_EQ (processor.getPresetName(), "Outside");
    EXPECT_FALSE (userPresets.getChildFile ("Damaged.janglebolt").exists()) << "a failed load imports nothing";
}

TEST_F (HeaderActions, ShuffleNeverKeepsThePaletteAndPreviousPaletteGoesBack)
{
    // Collects each palette that comes up. Sixty rounds leave ample room for all six.
    std::set<int> seen;
    for (int round = 0; round < 60; ++round)
    {
        const auto before = processor.palette.load();
        panel().shufflePalette();
        const auto shuffled = processor.palette.load();
        ASSERT_NE (shuffled, before);
        // The palette left behind is stored at each shuffle, which is what lets Previous Palette
        // return to it.
        ASSERT_EQ (processor.previousPalette.load(), before);
        ASSERT_EQ (panel().getAppliedPalette(), shuffled);
        seen.insert (shuffled);

        // Previous Palette swaps the current and the stored palette, so choosing it twice ends
        // where it began. The loop can therefore go on undisturbed after this check in rounds 0,
        // 10, 20 and so on.
        if (round % 10 == 0)
        {
            panel().handleSettingsMenuResult (1);
            EXPECT_EQ (processor.palette.load(), before);
            panel().handleSettingsMenuResult (1);
            EXPECT_EQ (processor.palette.load(), shuffled);
        }
    }
    EXPECT_EQ (seen.size(), 6u) << "every palette comes up";
}

TEST_F (HeaderActions, DefaultPaletteAndReducedMotionAreSettingsOfTheProject)
{
    // From palette 3 the default gives 0 and remembers 3. Choosing it again still stores the
    // current palette as the previous one, so both are then 0.
    processor.palette = 3;
    panel().handleSettingsMenuResult (2);
    EXPECT_EQ (processor.palette.load(), 0);
    EXPECT_EQ (processor.previousPalette.load(), 3);
    panel().handleSettingsMenuResult (2);
    EXPECT_EQ (processor.palette.load(), 0);
    EXPECT_EQ (processor.previousPalette.load(), 0);

    // Builds a new menu at each call, because the tick is set when the menu is made and would not
    // follow a later change.
    const auto tickOfReducedMotion = [this]
    {
        const auto menu = panel().createSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Reduced Motion")
                return it.getItem().isTicked;
        ADD_FAILURE() << "no Reduced Motion item";
        return false;
    };
    EXPECT_FALSE (tickOfReducedMotion());
    panel().handleSettingsMenuResult (3);
    EXPECT_TRUE (processor.reducedMotion.load());
    EXPECT_TRUE (tickOfReducedMotion());

    juce::MemoryBlock saved;
    // The round trip through a second processor shows that the setting travels in the saved state
    // and not in the first object alone.
    processor.getStateInformation (saved);
    JangleboltProcessor restored;
    restored.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_TRUE (restored.reducedMotion.load());

    // Dismissing the menu changes nothing.
    panel().handleSettingsMenuResult (0);
    EXPECT_TRUE (processor.reducedMotion.load());
    EXPECT_EQ (processor.palette.load(), 0);
}

TEST_F (HeaderActions, SettingsMenuItemsInOrder)
{
    // IDs 1 to 3 are the answers the other tests pass to handleSettingsMenuResult, so this also
    // ties those numbers to their labels.
    Items expected{
        { 1, "Previous Palette" },        { 2, "Default Palette" }, { -2, "" }, { 3, "Reduced Motion" }, { -2, "" },
        { 4, "Open User Presets Folder" }
    };
    EXPECT_EQ (menuItems (panel().createSettingsMenu()), expected);
}

TEST_F (HeaderActions, KeyboardUndoRedoAndOtherKeysPassOn)
{
    testutil::setPlain (processor, "tone", 0.5f);
    // This edit is the step the keys below take back and repeat, moving tone between 0.8 and 0.5.
    processor.setParameterValue ("tone", 0.8f);
    const auto command = juce::ModifierKeys::commandModifier;
    const auto commandShift =
        juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    // KeyPress takes the key code, the modifiers and the text character. A false result passes the
    // key on.
    EXPECT_FALSE (panel().keyPressed (juce::KeyPress ('Y', command, 'y')));
    EXPECT_NEAR (value ("tone"), 0.8f, 1e-5f) << "Ctrl+Y is not redo here";

    // X11 reports Ctrl+Z with the lower-case letter as its key code.
    EXPECT_TRUE (panel().keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_NEAR (value ("tone"), 0.5f, 1e-5f);
    // Undo and redo alternate from here on, so each key form has to move the value to pass; one
    // that was accepted but did nothing would leave it unchanged.
    EXPECT_TRUE (panel().keyPressed (juce::KeyPress ('Z', commandShift, 0)));
    EXPECT_NEAR (value ("tone"), 0.8f, 1e-5f);

    EXPECT_TRUE (panel().keyPressed (juce::KeyPress ('Z', command, 'z')));
    EXPECT_NEAR (value ("tone"), 0.5f, 1e-5f);
    // The control must show the undone value too, not only the processor.
    EXPECT_NEAR (panel().findNamedSlider ("tone")->slider.getValue(), 0.5, 1e-5);

    EXPECT_TRUE (panel().keyPressed (juce::KeyPress ('Z', commandShift, 'Z')));
    EXPECT_NEAR (value ("tone"), 0.8f, 1e-5f);

    EXPECT_FALSE (panel().keyPressed (juce::KeyPress ('Z', {}, 'z'))) << "a plain Z goes on to the host";
    EXPECT_NEAR (value ("tone"), 0.8f, 1e-5f);
}

TEST_F (HeaderActions, LocksAndSwitchesAreOneClickEach)
{
    // The lock is compared with its earlier state, so the test does not depend on which way it
    // starts. The button's toggle state must then agree with the processor.
    const auto lockMix = processor.mixLocked.load();
    control (panel(), "Lock Mix").onClick();
    EXPECT_NE (processor.mixLocked.load(), lockMix);
    EXPECT_EQ (control (panel(), "Lock Mix").getToggleState(), processor.mixLocked.load());

    // The button is still found under ON after its text changes to BYPASSED. Its toggle state
    // shows that the effect is running, so it is off while bypassed.
    control (panel(), "ON").onClick();
    EXPECT_EQ (control (panel(), "ON").getButtonText(), "BYPASSED");
    EXPECT_FALSE (control (panel(), "ON").getToggleState());
    EXPECT_FALSE (processor.isPresetModified()) << "bypass is not part of the sound";
    processor.undo();
    // Bypass is a parameter held as a float, and a value below one half means off.
    EXPECT_LT (value ("bypass"), 0.5f) << "but it is undoable";
}
