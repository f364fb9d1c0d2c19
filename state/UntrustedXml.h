#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace janglebolt
{

/** Most elements a document from outside may have. The framework's XML
    parser, the element destructor and ValueTree::fromXml all recurse once per
    nesting level, so a deeply nested document can exhaust a host thread's
    stack; the nesting depth can never exceed the element count. Our own
    states have under 50 elements and our presets 13. */
constexpr int maximumUntrustedXmlElements = 1024;

/** Parses XML that came from outside the program (a host's saved state, a
    preset file) and refuses what the framework's parser cannot handle safely:
    a document type declaration (its entity expansion can recurse without
    limit or read other files), a processing instruction other than the XML
    declaration (one followed by text makes the parser loop forever), more
    than maximumUntrustedXmlElements elements, and an element that names an
    attribute twice. Returns nullptr for refused or
    unparseable text. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

} // namespace janglebolt
