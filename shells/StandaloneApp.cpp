// The standalone program: the framework's standalone application with its
// defaults (window, audio settings, settings file), plus two things it lacks.
// A quit the system asks for (logout, shutdown, Ctrl+C, a closed terminal)
// saves like the close button does, and the sound is written to the settings
// file shortly after it changes, so a crash loses at most the last seconds.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

#include "shells/QuitSignals.h"
#include "shells/StandaloneCommandLine.h"
#include "shells/StateAutosave.h"

namespace
{
// What must survive a crash: the saved state without the auto-gain
// correction, which drifts with every block of audio and alone is no reason
// to write (it is written with everything else when something else changes).
juce::String describeSound (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};
    xml->removeAttribute ("autoGainDb");
    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}

/** Someone without a mouse starts at the panel: whenever the focus lands on
    the bare window (it takes it itself when it maps, and from there Tab leads
    nowhere), it is passed on to the editor, so the first Tab reaches the
    panel's first control. */
class PanelFocusKeeper final : private juce::FocusChangeListener
{
public:
    PanelFocusKeeper (juce::Component& windowToWatch, juce::Component& editorToFocus)
        : window (&windowToWatch), editor (&editorToFocus)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~PanelFocusKeeper() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

private:
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused == nullptr || focused != window.getComponent())
            return;
        // Not from inside the framework's focus change.
        juce::MessageManager::callAsync ([target = editor]
                                         {
                                             if (target != nullptr && target->isShowing())
                                                 target->grabKeyboardFocus();
                                         });
    }

    juce::Component::SafePointer<juce::Component> window, editor;
};

class JangleboltStandaloneApp final : public juce::JUCEApplication
{
public:
    JangleboltStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // --help and --version answer on the terminal without opening the
        // window or the audio device.
        if (auto answer = janglebolt::answerCommandLine (getCommandLineParameterArray(),
                                                         getApplicationName(),
                                                         getApplicationVersion()))
        {
            (answer->toStandardError ? std::cerr : std::cout) << answer->text << std::flush;
            setApplicationReturnValue (answer->exitCode);
            quit();
            return;
        }

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false);
        mainWindow->setVisible (true);

        auto& holder = *mainWindow->pluginHolder;

        if (auto* editor = holder.processor->getActiveEditor())
            focusKeeper = std::make_unique<PanelFocusKeeper> (*mainWindow, *editor);

        autosave = std::make_unique<StateAutosave> ([&holder] { return describeSound (*holder.processor); },
                                                    [&holder] { holder.savePluginState(); },
                                                    [this] { appProperties.saveIfNeeded(); });

        // Ctrl+C, a closed terminal or a logout quit as the close button does.
        quitSignals = std::make_unique<QuitSignals> (
            []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
    }

    void shutdown() override
    {
        if (mainWindow == nullptr)
            return;

        quitSignals = nullptr;
        autosave = nullptr;
        focusKeeper = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Open menus and dialogs close first; the quit is asked again after them.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<PanelFocusKeeper> focusKeeper;
    std::unique_ptr<StateAutosave> autosave;
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new JangleboltStandaloneApp();
}
