#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keys a host hands to the editor through its plug-in interface (a VST3
    view's key callbacks) instead of the system sending them to the editor's
    window.

    Such keys never reach the framework's record of which keys are held, so
    a hold that ends on release (Listen on Space, a run of arrow steps) asks
    here, where both kinds of key are known. Message thread only. */
namespace passedKeys
{
/** Whether `keyCode` is held now, by the system's account or the host's. */
bool isHeld (int keyCode);

/** A key the host passed on went down. `editorWindow` is the framework's
    window that holds the editor; returns whether the editor used the key
    (an unused key stays the host's: Space for its transport). */
bool pressed (juce::Component& editorWindow, const juce::KeyPress& key);

/** A key the host passed on went up; returns whether the editor used it. */
bool released (juce::Component& editorWindow, int keyCode);

/** Forgets every key the host reported held (its view is going away). */
void forgetHeldKeys();
} // namespace passedKeys
