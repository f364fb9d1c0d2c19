#include "state/UntrustedXml.h"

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
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const auto canonical = canonicalUtf8 (text);

    if (canonical.contains ("<!DOCTYPE") || hasProcessingInstructionAfterDeclaration (canonical)
        || hasTooManyElements (canonical))
        return nullptr;

    return juce::parseXML (canonical);
}

} // namespace janglebolt
