/*
 * Gives the editor tests an opened editor and the means to find its controls, send it mouse events
 * and compare colours in its picture. A test creates an OpenEditor, reaches the panel through it,
 * hands events from mouseEventAt() to mouse handlers and samples picture() with
 * EXPECT_COLOUR_NEAR.
 */
#pragma once

#include "ProcessorTestUtilities.h"

#include "editor/JangleboltEditor.h"
#include "editor/JangleboltPanel.h"

#include <gtest/gtest.h>

namespace editortest
{

/** A control of the panel by its accessibility title. */
template <typename ComponentType = juce::Button>
ComponentType* findControl (juce::Component& panel, const juce::String& title)
{
    // Looks at direct children only and returns the first match, or null when there is none.
    for (auto* child : panel.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child); typed != nullptr && child->getTitle() == title)
            return typed;
    return nullptr;
}

template <typename ComponentType = juce::Button>
ComponentType& control (juce::Component& panel, const juce::String& title)
{
    auto* found = findControl<ComponentType> (panel, title);
    // Throwing lets callers use the result as a reference without a check; GoogleTest reports the
    // exception as a failure of the running test.
    if (found == nullptr)
        throw std::runtime_error (("no control titled " + title).toStdString());
    return *found;
}

/** A processor with its editor open at the default size. */
struct OpenEditor
{
    // Declared before the editor so that it is destroyed after it: the editor still changes the
    // processor while closing.
    JangleboltProcessor processor;
    std::unique_ptr<JangleboltEditor> editor{ new JangleboltEditor (processor) };

    JangleboltPanel& panel() { return editor->getPanel(); }

    // The scale of 1.0 makes one image pixel equal one editor pixel.
    juce::Image picture() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

/** A mouse event as the framework delivers it to `component`, at a position
    in the component's own coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                      int clicks = 1,
                                      juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    // A negative x stands for "no press position given", and the event then counts as its own
    // press. A press left of the component can therefore not be passed.
    if (downPosition.x < 0.0f)
        downPosition = position;
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition,
             now,
             clicks,
             false };
}

/** Largest difference of the three colour channels. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    // The channels become int before the subtraction, so a negative difference does not wrap.
    // Alpha is not compared.
    return std::max ({ std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

} // namespace editortest

// Ends without a semicolon so that a test can stream more text after it. On failure the arguments
// are evaluated again for the message.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                                \
    EXPECT_LE (editortest::colourDistance ((actual), (expected)), (tolerance))                                         \
        << "got " << (actual).toDisplayString (true) << ", expected " << (expected).toDisplayString (true)
