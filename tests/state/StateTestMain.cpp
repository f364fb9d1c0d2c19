#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    /** Points the user's home (and so the application-data folder that holds
        User Presets) at a fresh temporary folder, before anything asks for it,
        so the tests never touch the real User Presets of this machine. */
    juce::File redirectHomeToTemporaryFolder()
    {
        char pattern[] = "/tmp/janglebolt-state-tests-XXXXXX";
        const char* folder = mkdtemp (pattern);

        if (folder == nullptr)
            std::abort();

        setenv ("HOME", folder, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (folder) + "/.config").c_str(), 1);
        return juce::File (folder);
    }
} // namespace

int main (int argc, char** argv)
{
    const auto home = redirectHomeToTemporaryFolder();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI framework;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
