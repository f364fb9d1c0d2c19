#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"

/** The keys a VST3 host passes to the plug-in's view.

    Hosts that keep the system's keyboard focus in their own windows offer
    each key to the plug-in's view first (IPlugView::onKeyDown and onKeyUp)
    and act on it themselves if the view does not use it. The framework's
    view answers those callbacks with "not used" on Linux, so the editor
    would never hear them. A thin edit controller in front of the
    framework's hands out views that answer them, sending each key to the
    editor; everything else is the framework's, untouched. Linux only:
    elsewhere the framework's window hears the system's keys itself. */
namespace vst3ViewKeys
{
/** Wraps `controller` (whose one reference it takes over) in an edit
    controller whose views answer the key callbacks. Returns the wrapper,
    with one reference owned by the caller (on other systems, `controller`
    itself). */
Steinberg::Vst::IEditController* wrapController (Steinberg::Vst::IEditController* controller);
} // namespace vst3ViewKeys
