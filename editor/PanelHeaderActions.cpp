// What the header's buttons, the footer's menus and the file dialogs do.
// Menus and dialogs are asynchronous; every answer checks first that the
// panel still exists, since the window may have closed meanwhile.

#include "editor/JangleboltPanel.h"

#include "processor/JangleboltProcessor.h"
#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/PresetNavigation.h"

namespace
{
// Splits the menu's item ids in two: ids below 1000 stand for factory presets, ids from 1000 up
// for user files. Id 1002, for example, is listedFiles[2]. The factory list must stay under 1000
// names, or its ids would run into the user range.
constexpr int firstUserPresetItemId = 1000;
constexpr const char* presetFilePattern = "*.janglebolt";

// Ids of the settings menu, shared by createSettingsMenu and handleSettingsMenuResult. They start
// at 1 because a popup menu answers 0 when it is dismissed without a choice.
enum SettingsItem
{
    previousPaletteItem = 1,
    defaultPaletteItem,
    reducedMotionItem,
    openUserPresetsFolderItem
};
} // namespace

//==============================================================================
void JangleboltPanel::stepFactoryPreset (int direction)
{
    // The starting point is worked out from the current preset's name on each step, so no separate
    // index has to be kept in line with loads made elsewhere.
    processor.loadFactoryPreset (janglebolt::factoryPresetIndexAfterStep (processor.getPresetName(), direction));
    refreshFromProcessor();
    announcePresetLoaded();
}

// Builds the menu and fills listedFiles in the same order as the user items. The caller must keep
// that list with the menu, since an answer of 1000 or more is only an index into it.
juce::PopupMenu JangleboltPanel::createPresetMenu (juce::Array<juce::File>& listedFiles)
{
    juce::PopupMenu menu;
    // Menus are windows of their own: they take the palette from the panel's look.
    menu.setLookAndFeel (&flatLook);
    menu.addSectionHeader ("Factory Presets");
    // Ids are the preset index plus one, which keeps 0 free for a dismissed menu;
    // handlePresetMenuResult takes the one off again.
    for (int i = 0; i < janglebolt::factoryPresetNames.size(); ++i)
        menu.addItem (i + 1, janglebolt::factoryPresetNames[i]);

    listedFiles = janglebolt::listUserPresetFiles (userPresetsFolder);
    // With no user files the separator and heading are left out too, so no empty section shows.
    if (!listedFiles.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User Presets");
        for (int j = 0; j < listedFiles.size(); ++j)
            menu.addItem (firstUserPresetItemId + j, listedFiles[j].getFileNameWithoutExtension());
    }
    return menu;
}

void JangleboltPanel::showPresetMenu()
{
    // The answer uses the list as it was when the menu opened, whatever
    // happens in the folder while the menu is open.
    juce::Array<juce::File> listedFiles;
    // Has to come before the lambda below is made: the lambda copies listedFiles, and would
    // otherwise capture an empty list.
    auto menu = createPresetMenu (listedFiles);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetNameButton),
                        [safePanel = SafePointer<JangleboltPanel> (this), listedFiles] (int itemId)
                        {
                            if (auto* panel = safePanel.getComponent())
                                panel->handlePresetMenuResult (itemId, listedFiles);
                        });
}

void JangleboltPanel::handlePresetMenuResult (int itemId, const juce::Array<juce::File>& listedFiles)
{
    // A dismissed menu answers 0 and changes nothing, so not even a refresh is needed.
    if (itemId <= 0)
        return;

    bool loaded = false;
    if (itemId < firstUserPresetItemId)
    {
        // Ids between the last factory preset and 999 belong to no item; they load nothing and
        // leave loaded false.
        if (itemId <= janglebolt::factoryPresetNames.size())
        {
            processor.loadFactoryPreset (itemId - 1);
            loaded = true;
        }
    }
    else if (const auto index = itemId - firstUserPresetItemId; index < listedFiles.size())
    {
        // Already in User Presets: nothing to import.
        const auto result = processor.loadPresetFile (listedFiles[index]);
        showResultAlert (result);
        loaded = result.wasOk();
    }

    // Runs after a failed load as well, so the controls show whatever state the processor is in;
    // only a successful load is announced.
    refreshFromProcessor();
    if (loaded)
        announcePresetLoaded();
}

//==============================================================================
void JangleboltPanel::openPresetDialog (bool saving)
{
    // Succeeds when the folder already exists, so this matters mainly on first use. On failure the
    // user sees the reason and no dialog opens.
    if (const auto created = userPresetsFolder.createDirectory(); created.failed())
    {
        showResultAlert (created);
        return;
    }

    // Saving suggests the current preset's name, stripped of characters a file name may not hold;
    // loading just starts in the folder.
    const auto initialFile =
        saving ? userPresetsFolder.getChildFile (juce::File::createLegalFileName (processor.getPresetName()) + "." +
                                                 janglebolt::presetFileExtension)
               : userPresetsFolder;

    // Replacing the previous chooser closes a dialog that may still be open.
    presetChooser = std::make_unique<juce::FileChooser> (saving ? "Save Janglebolt preset" : "Load Janglebolt preset",
                                                         initialFile,
                                                         presetFilePattern,
                                                         true,
                                                         false,
                                                         nullptr);

    const auto chooserFlags = saving
                                  ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                        juce::FileBrowserComponent::warnAboutOverwriting
                                  : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // Returns at once while the dialog stays open, which is why the chooser is a member: a local
    // one would be destroyed here and take its dialog with it.
    presetChooser->launchAsync (
        chooserFlags,
        [safePanel = SafePointer<JangleboltPanel> (this), saving] (const juce::FileChooser& chooser)
        {
            if (auto* panel = safePanel.getComponent())
                panel->handlePresetDialogResult (chooser.getResult(), saving);
        });
}

void JangleboltPanel::handlePresetDialogResult (const juce::File& chosenFile, bool saving)
{
    // A cancelled dialog gives an empty File.
    if (chosenFile == juce::File())
        return;

    if (!saving)
    {
        // A file to load is used exactly as chosen; only saving adjusts the extension.
        finishPresetDialog (chosenFile, false);
        return;
    }

    // The dialog asked about replacing the name as typed. When the extension
    // is added here, a preset of that name would be replaced unasked (the
    // Linux dialogs do not add it themselves), so ask first.
    const auto file = chosenFile.withFileExtension (janglebolt::presetFileExtension);
    // Typing "Crunch" when that preset exists makes file differ from chosenFile, so the question
    // is asked here. Typing the name with its extension makes them equal, and the dialog has
    // already asked.
    if (file != chosenFile && file.exists() && askToReplace != nullptr)
    {
        askToReplace (file,
                      [safePanel = SafePointer<JangleboltPanel> (this), file] (bool replace)
                      {
                          if (auto* panel = safePanel.getComponent(); panel != nullptr && replace)
                              panel->finishPresetDialog (file, true);
                      });
        // The answer arrives later, so saving is left to the callback. A refusal writes nothing.
        return;
    }

    finishPresetDialog (file, true);
}

void JangleboltPanel::finishPresetDialog (const juce::File& file, bool saving)
{
    // The result is reused for the import below, so a failure in either step reaches the same
    // alert.
    auto result = saving ? processor.savePresetFile (file) : processor.loadPresetFile (file);

    // A preset saved or loaded elsewhere is copied in, so the menu offers it from then on.
    if (result.wasOk())
        result = janglebolt::importIntoUserPresets (file, userPresetsFolder, result);

    showResultAlert (result);
    refreshFromProcessor();
    // Saving leaves the sound as it was, so only a load is announced.
    if (result.wasOk() && ! saving)
        announcePresetLoaded();
}

// Does nothing on success, so callers can pass each result on without testing it first.
void JangleboltPanel::showResultAlert (const juce::Result& result)
{
    if (result.failed() && showWarning != nullptr)
        showWarning (result.getErrorMessage());
}

//==============================================================================
juce::PopupMenu JangleboltPanel::createSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&flatLook);
    menu.addItem (previousPaletteItem, "Previous Palette");
    menu.addItem (defaultPaletteItem, "Default Palette");
    menu.addSeparator();
    // The last two arguments are enabled and ticked: the item can always be chosen, and its tick
    // shows the setting at the moment the menu is built.
    menu.addItem (reducedMotionItem, "Reduced Motion", true, processor.reducedMotion.load());
    menu.addSeparator();
    menu.addItem (openUserPresetsFolderItem, "Open User Presets Folder");
    return menu;
}

void JangleboltPanel::showSettingsMenu()
{
    createSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton),
                                        [safePanel = SafePointer<JangleboltPanel> (this)] (int itemId)
                                        {
                                            if (auto* panel = safePanel.getComponent())
                                                panel->handleSettingsMenuResult (itemId);
                                        });
}

void JangleboltPanel::handleSettingsMenuResult (int itemId)
{
    switch (itemId)
    {
        case previousPaletteItem:
        {
            // Both values are read before either is stored, which makes this a swap. With palette
            // 3 and previous 1, the first choice gives 1 and 3, and choosing again returns to 3
            // and 1.
            const auto current = processor.palette.load();
            const auto previous = processor.previousPalette.load();
            processor.palette.store (previous);
            processor.previousPalette.store (current);
            notifyHostOfSettingChange();
            break;
        }
        case defaultPaletteItem:
            // Must come before palette is overwritten, or the colours being left could not be
            // brought back with Previous Palette.
            processor.previousPalette.store (processor.palette.load());
            processor.palette.store (0);
            notifyHostOfSettingChange();
            break;
        case reducedMotionItem:
            processor.reducedMotion.store (!processor.reducedMotion.load());
            notifyHostOfSettingChange();
            break;
        case openUserPresetsFolderItem:
        {
            // A folder that cannot be made is not reported; the file browser
            // then shows the nearest folder that exists, or nothing.
            [[maybe_unused]] const auto created = userPresetsFolder.createDirectory();
            userPresetsFolder.revealToUser();
            break;
        }
        // A dismissed menu, id 0, ends up here.
        default:
            break;
    }

    refreshFromProcessor();
}

void JangleboltPanel::shufflePalette()
{
    // One of the five other palettes, each equally likely.
    const auto current = processor.palette.load();
    processor.previousPalette.store (current);
    // nextInt gives 0 to numPalettes - 2, so with six palettes step is 1 to 5. It is never 0 or 6,
    // so the wrapped sum cannot land on the current palette: from 4, a step of 3 gives 7 % 6 = 1.
    const auto step = 1 + juce::Random::getSystemRandom().nextInt (numPalettes - 1);
    processor.palette.store ((current + step) % numPalettes);
    notifyHostOfSettingChange();
    refreshFromProcessor();
}

//==============================================================================
void JangleboltPanel::showAboutOverlay()
{
    // Built on first use and then kept; later calls only show it again.
    if (aboutOverlay == nullptr)
    {
        aboutOverlay = std::make_unique<AboutOverlay> (
            [this]
            {
                // Closing hides the overlay rather than destroying it, and hands the focus back to
                // the button so that keyboard users carry on from there.
                aboutOverlay->setVisible (false);
                aboutButton.grabKeyboardFocus();
            });
        // Adds the overlay without showing it; it becomes visible below, once its bounds and
        // palette are set.
        addChildComponent (*aboutOverlay);
        aboutOverlay->setBounds (getLocalBounds());
    }

    // Set on each opening, because the palette may have changed since the overlay was built.
    aboutOverlay->setPalette (palette);
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (true);
    // Comes after setVisible because a component that is not showing cannot take the keyboard
    // focus.
    aboutOverlay->grabKeyboardFocus();
}
