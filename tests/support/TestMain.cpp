#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor and its parameters expect the framework's message machinery.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
