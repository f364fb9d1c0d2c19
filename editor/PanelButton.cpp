/*
 * Makes panel buttons speak to screen readers and answer Space and Enter. PanelButton holds the
 * kind and the text callbacks and hands copies of them to a PanelButtonAccessibility handler,
 * which JUCE keeps until it is invalidated; each setter therefore invalidates it. Mouse clicks
 * aside, presses run onClick directly, and the lit state is only read here, never set.
 * notifyIfSpokenChanged must be called from outside for changes to be reported.
 */
#include "editor/PanelButton.h"

#include "editor/PanelReadouts.h"

namespace
{
class PanelButtonAccessibility final : public juce::AccessibilityHandler
{
public:
    // The helpers that feed the base class are static because they run before this class's own
    // members are initialised; they can use only the arguments passed in.
    PanelButtonAccessibility (juce::Button& buttonToWrap,
                              PanelButton::Kind kind,
                              std::function<juce::String()> valueText,
                              std::function<juce::String()> spokenTitleToUse)
        : juce::AccessibilityHandler (buttonToWrap,
                                      roleFor (kind),
                                      actionsFor (buttonToWrap, kind),
                                      interfacesFor (buttonToWrap, kind, std::move (valueText))),
          button (buttonToWrap),
          spokenTitle (std::move (spokenTitleToUse)),
          lit (kind != PanelButton::Kind::action)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();
        if (lit)
        {
            // Checkable is set even when the button is dark, so that a reader can tell "not
            // checked" from a plain button.
            state = state.withCheckable();
            if (button.getToggleState())
                state = state.withChecked();
        }
        return state;
    }

    // The spoken title wins, even when it is empty; then the component's own title; then the text
    // on the button.
    juce::String getTitle() const override
    {
        if (spokenTitle != nullptr)
            return spokenTitle();
        const auto title = juce::AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : button.getButtonText();
    }

    juce::String getHelp() const override { return button.getTooltip(); }

private:
    static juce::AccessibilityRole roleFor (PanelButton::Kind kind)
    {
        switch (kind)
        {
            case PanelButton::Kind::toggle: return juce::AccessibilityRole::toggleButton;
            case PanelButton::Kind::choice: return juce::AccessibilityRole::radioButton;
            case PanelButton::Kind::action: break;
        }
        return juce::AccessibilityRole::button;
    }

    static juce::AccessibilityActions actionsFor (juce::Button& button, PanelButton::Kind kind)
    {
        // What a click does, at once: the screen reader reads the new state
        // straight after. Toggling is a click too: the lit state then
        // follows what the click did.
        const auto click = [&button] {
            // Calls onClick itself, so the disabled check has to be made here: a disabled button
            // ignores the request.
            if (button.isEnabled() && button.onClick != nullptr)
                button.onClick();
        };
        auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, click);
        if (kind != PanelButton::Kind::action)
            actions.addAction (juce::AccessibilityActionType::toggle, click);
        return actions;
    }

    // A plain button without a value text gets no value at all. A lit button without one falls
    // back to its toggle state, read anew on each request.
    static Interfaces interfacesFor (juce::Button& button, PanelButton::Kind kind, std::function<juce::String()> valueText)
    {
        if (valueText == nullptr && kind == PanelButton::Kind::action)
            return {};

        if (valueText == nullptr)
            valueText = [&button] { return juce::String (button.getToggleState() ? "On" : "Off"); };

        return { makeReadOnlyValue (std::move (valueText)) };
    }

    juce::Button& button;
    const std::function<juce::String()> spokenTitle;
    const bool lit;
};
} // namespace

void PanelButton::setKind (Kind newKind)
{
    kind = newKind;
    // The framework keeps a handler once made; a new kind needs a new one.
    invalidateAccessibilityHandler();
}

void PanelButton::setValueText (std::function<juce::String()> newValueText)
{
    // The existing handler holds a copy of the old callback and would go on speaking it, hence the
    // invalidation.
    valueText = std::move (newValueText);
    invalidateAccessibilityHandler();
}

void PanelButton::setSpokenTitle (std::function<juce::String()> newSpokenTitle)
{
    spokenTitle = std::move (newSpokenTitle);
    invalidateAccessibilityHandler();
}

std::unique_ptr<juce::AccessibilityHandler> PanelButton::createAccessibilityHandler()
{
    return createPanelButtonAccessibility (*this, kind, valueText, spokenTitle);
}

std::unique_ptr<juce::AccessibilityHandler> createPanelButtonAccessibility (juce::Button& button,
                                                                            PanelButton::Kind kind,
                                                                            std::function<juce::String()> valueText,
                                                                            std::function<juce::String()> spokenTitle)
{
    return std::make_unique<PanelButtonAccessibility> (button, kind, std::move (valueText), std::move (spokenTitle));
}

// Any modifier lets the key pass on, so a shortcut such as Ctrl with Space is not taken. A
// disabled button still consumes the plain key without acting on it.
bool PanelButton::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if ((code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey) || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (isEnabled() && onClick != nullptr)
        onClick();
    return true;
}

void PanelButton::notifyIfSpokenChanged()
{
    // Without a handler the remembered texts stay as they are, so a change made meanwhile is still
    // reported by a later call.
    auto* handler = getAccessibilityHandler();
    if (handler == nullptr)
        return;

    const auto title = handler->getTitle();
    const auto* value = handler->getValueInterface();
    // A button without a value interface compares as empty each time and so sends no value event.
    const auto valueNow = value != nullptr ? value->getCurrentValueAsString() : juce::String();

    if (title != lastSpokenTitle)
    {
        // Stored before the event goes out, so a call back into this method does not send the same
        // change again. The remembered texts start empty, so the first call with a handler reports
        // any title or value that is not.
        lastSpokenTitle = title;
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }
    if (valueNow != lastSpokenValue)
    {
        lastSpokenValue = valueNow;
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }
}
