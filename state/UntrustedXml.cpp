#include "state/UntrustedXml.h"

#include <set>
#include <vector>

namespace janglebolt
{

namespace
{
    /** Re-encodes the text as well-formed UTF-8. The framework decodes
        malformed sequences leniently and not always the same way when it steps
        forward as when it reads a character, so a stray byte could otherwise
        turn into a '<' that the checks below never counted. */
    juce::String canonicalUtf8 (const juce::String& text)
    {
        juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8() + 1);

        for (auto p = text.getCharPointer();;)
        {
            const auto c = p.getAndAdvance();

            if (c == 0)
                break;

            out.appendUTF8Char (c);
        }

        return out.toUTF8();
    }

    /** The framework's parser loops forever on a processing instruction
        followed by text inside an element, so none is accepted apart from
        the XML declaration at the very start. */
    bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
    {
        auto rest = text.trimStart();

        if (rest.startsWith ("<?xml"))
        {
            const auto end = rest.indexOf ("?>");

            if (end < 0)
                return true;

            rest = rest.substring (end + 2);
        }

        return rest.contains ("<?");
    }

    bool hasTooManyElements (const juce::String& text)
    {
        int openings = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() == '<' && ++openings > maximumUntrustedXmlElements)
                return true;

        return false;
    }

    /** XML forbids an attribute name twice in one element, but the framework
        keeps both: its element reads the first while a value tree built from
        it keeps both and the next save writes the last. A checked value could
        then be swapped for an unchecked one, so such a document is refused. */
    bool hasRepeatedAttribute (const juce::XmlElement& root)
    {
        std::vector<const juce::XmlElement*> pending { &root };

        while (! pending.empty())
        {
            const auto* element = pending.back();
            pending.pop_back();

            std::set<juce::String> names;

            for (int i = 0; i < element->getNumAttributes(); ++i)
                if (! names.insert (element->getAttributeName (i)).second)
                    return true;

            for (const auto* child : element->getChildIterator())
                pending.push_back (child);
        }

        return false;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const auto canonical = canonicalUtf8 (text);

    if (canonical.contains ("<!DOCTYPE") || hasProcessingInstructionAfterDeclaration (canonical)
        || hasTooManyElements (canonical))
        return nullptr;

    auto xml = juce::parseXML (canonical);

    if (xml != nullptr && hasRepeatedAttribute (*xml))
        return nullptr;

    return xml;
}

} // namespace janglebolt
