/*
 * Generates the Turtle text that describes the plug-in to LV2 hosts: a manifest to discover it by,
 * the full description with its ports, and the factory presets. The text is built from the
 * parameter table, the port enum and the preset table that the running code also uses, so indices,
 * symbols and ranges agree with what PluginInstance expects. describeBundle calls one writer for
 * each text, and the small helpers supply the shared addresses, quoting and numbers. The manifest
 * refers to the other two texts as janglebolt.ttl and presets.ttl, so they must be stored under
 * those names.
 */
#include "shells/Lv2Turtle.h"

#include "processor/Parameters.h"
#include "shells/Lv2Ports.h"
#include "state/FactoryPresets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace janglebolt::lv2
{
namespace
{
    // Turtle prefixes hold only within the document that declares them, so each of the three texts
    // starts with this block. A prefix used by a writer below but absent here would make that text
    // unparsable.
    const char* const prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                 "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                 "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                 "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                 "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                 "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                 "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                 "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

    /** LV2's unit for a parameter, where LV2 has one; the 0..1 amounts have none. */
    const char* unitOf (int parameterIndex)
    {
        // The null result makes writeParameterPort leave out the unit line altogether.
        switch (parameterIndex)
        {
            case decayIndex:
                return "units:ms";
            case sensitivityIndex:
            case outputIndex:
                return "units:db";
            case triggerLowIndex:
            case triggerHighIndex:
                return "units:hz";
            default:
                return nullptr;
        }
    }

    // Null means the port gets no scale points. writeParameterPort marks a port as an enumeration
    // by this result and not by the parameter's kind, so a new choice parameter needs a branch
    // here too.
    const juce::StringArray* choicesOf (int parameterIndex)
    {
        if (parameterIndex == materialIndex)
            return &materialChoices();
        if (parameterIndex == behaviorIndex)
            return &behaviorChoices();
        return nullptr;
    }

    // Makes a Turtle string literal by putting a backslash before each quote and backslash: 5"
    // wire becomes "5\" wire". Line breaks are not escaped, and this short literal form does not
    // allow them, so the text must be a single line.
    std::string quoted (const std::string& text)
    {
        std::string result = "\"";
        for (const char c : text)
        {
            if (c == '"' || c == '\\')
                result += '\\';
            result += c;
        }
        return result + "\"";
    }

    std::string presetUri (int index)
    {
        // Slugs of the names, fixed once published: hosts remember presets by URI.
        auto slug = juce::String (factoryPresets[(size_t)index].name).toLowerCase().replaceCharacter (' ', '-');
        // A name such as Loose Wire gives #preset-loose-wire. The manifest and the presets text
        // both take the address from here, which is what ties their entries together; renaming a
        // preset changes its address.
        return std::string (pluginUri) + "#preset-" + slug.toStdString();
    }

    // The audio ports come in two stereo groups, the main input and output:
    // hosts that build one stream of each (GStreamer's lv2 elements, Ardour's
    // channel mapping) see a stereo effect, not four unrelated ports.
    std::string groupUri (bool input)
    {
        // The same address serves as a port's group, as the subject in writeGroups and as the
        // plug-in's main input or output; the three must be identical for a host to connect them.
        return std::string (pluginUri) + (input ? "#in" : "#out");
    }

    // Writes one entry of the plug-in's port list and leaves a comma behind it, so another entry
    // must follow. The index also selects the symbol, which works because the audio ports hold
    // indices 0 to 3.
    void writeAudioPort (std::ostream& out, uint32_t index, bool input, bool left, const char* name)
    {
        out << "\t[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol " << quoted (audioPortSymbols[index]) << " ;\n"
            << "\t\tlv2:name " << quoted (name) << " ;\n"
            << "\t\tpg:group <" << groupUri (input) << "> ;\n"
            << "\t\tlv2:designation pg:" << (left ? "left" : "right") << "\n\t] , ";
    }

    // Each group is a complete statement ending in a full stop, so this has to run before the
    // plug-in's own statement is opened, not in the middle of it.
    void writeGroups (std::ostream& out)
    {
        for (const bool input : { true, false })
            out << "<" << groupUri (input) << ">\n"
                << "\ta pg:StereoGroup , pg:" << (input ? "InputGroup" : "OutputGroup") << " ;\n"
                << "\tlv2:symbol " << quoted (input ? "in" : "out") << " ;\n"
                << "\trdfs:label " << quoted (input ? "Input" : "Output") << " .\n\n";
    }

    // The index written here is the one connectPort maps back by subtracting firstParameterPort,
    // and the range is the plain one that run clamps port values to. The line for the maximum ends
    // without a semicolon: each optional property below brings its own in front, so any
    // combination of them stays valid.
    void writeParameterPort (std::ostream& out, int parameterIndex)
    {
        const auto& spec = parameterTable[(size_t)parameterIndex];
        out << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << parameterPort (parameterIndex) << " ;\n"
            << "\t\tlv2:symbol " << quoted (spec.id) << " ;\n"
            << "\t\tlv2:name " << quoted (spec.name) << " ;\n"
            << "\t\tlv2:default " << formatDecimal (spec.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << formatDecimal (spec.start) << " ;\n"
            << "\t\tlv2:maximum " << formatDecimal (spec.end);

        if (spec.kind == ParameterKind::toggle)
            out << " ;\n\t\tlv2:portProperty lv2:toggled";

        if (const auto* choices = choicesOf (parameterIndex))
        {
            // An entry's value is its position in the list, so four choices stand at 0.0, 1.0, 2.0
            // and 3.0. That is the plain value run rounds to and applies.
            out << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint";
            for (int i = 0; i < choices->size(); ++i)
                out << (i == 0 ? " " : " , ") << "[ rdfs:label " << quoted ((*choices)[i].toStdString())
                    << " ; rdf:value " << formatDecimal ((float)i) << " ]";
        }

        // The frequency edges and the decay spread their ranges like a skewed
        // slider does; hosts draw such ports on a logarithmic scale.
        if (spec.kind == ParameterKind::continuous && spec.skew < 1.0f)
            out << " ;\n\t\tlv2:portProperty pprop:logarithmic";

        if (const auto* unit = unitOf (parameterIndex))
            out << " ;\n\t\tunits:unit " << unit;

        // The comma expects a further port; after the last parameter it is the latency port.
        out << "\n\t] , ";
    }

    // Writes the groups first, then a single statement about the plug-in that stays open through
    // the whole port list and is closed by the full stop after the enabled port.
    std::string describePlugin()
    {
        std::ostringstream out;
        out << prefixes;
        writeGroups (out);
        // The URID map and the options are declared optional because an instance works without
        // them: lacking a map, save and restore return LV2_STATE_ERR_NO_FEATURE, and lacking a
        // maximum block length, defaultMaxBlock is prepared.
        out << "<" << pluginUri << ">\n"
            << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
            << "\tdoap:name \"Janglebolt\" ;\n"
            << "\trdfs:comment \"Contact distortion: a modelled loose object of wire, sheet metal, wood or paper "
               "buzzes, rattles or scrapes against the sound.\" ;\n"
            << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
            << "\tdoap:maintainer [ foaf:name \"Pellmoor Works\" ] ;\n"
            // The release's version, as 0.1.1's bundle gave it (minor = the
            // second number, micro = the third): where two copies are installed,
            // hosts load the one with the higher version.
            << "\tlv2:minorVersion " << JANGLEBOLT_VERSION_MINOR << " ;\n"
            << "\tlv2:microVersion " << JANGLEBOLT_VERSION_PATCH << " ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
            << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainInput <" << groupUri (true) << "> ;\n"
            << "\tpg:mainOutput <" << groupUri (false) << "> ;\n"
            << "\tlv2:port ";

        // The ports are written in the order of PortIndex, audio first. The two flags choose the
        // direction with its group, and the left or right channel.
        writeAudioPort (out, audioInLeft, true, true, "Input Left");
        writeAudioPort (out, audioInRight, true, false, "Input Right");
        writeAudioPort (out, audioOutLeft, false, true, "Output Left");
        writeAudioPort (out, audioOutRight, false, false, "Output Right");

        for (int i = 0; i < numParameters; ++i)
            writeParameterPort (out, i);

        // The three host ports close the list. Latency is the one control output, written by run
        // at each call. The free-wheeling port is declared although connectPort ignores its data.
        // Enabled defaults to 1 because run bypasses the effect when a connected value is not
        // above 0.
        out << "[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << latencyPort << " ;\n"
            << "\t\tlv2:symbol " << quoted (latencySymbol) << " ;\n"
            << "\t\tlv2:name \"Latency\" ;\n"
            << "\t\tlv2:designation lv2:latency ;\n"
            << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
            << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1024.0 ;\n\t\tlv2:default 0.0 ;\n"
            << "\t\tunits:unit units:frame\n\t] , [\n"
            << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << freeWheelingPort << " ;\n"
            << "\t\tlv2:symbol " << quoted (freeWheelingSymbol) << " ;\n"
            << "\t\tlv2:name \"Free Wheeling\" ;\n"
            << "\t\tlv2:designation lv2:freeWheeling ;\n"
            << "\t\tlv2:portProperty lv2:toggled , pprop:notOnGUI ;\n"
            << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:default 0.0\n\t] , [\n"
            << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << enabledPort << " ;\n"
            << "\t\tlv2:symbol " << quoted (enabledSymbol) << " ;\n"
            << "\t\tlv2:name \"Enabled\" ;\n"
            << "\t\tlv2:designation lv2:enabled ;\n"
            << "\t\tlv2:portProperty lv2:toggled ;\n"
            << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:default 1.0\n\t] .\n";
        return out.str();
    }

    // The property's range is xsd:int because restore accepts the preset number only as a 4-byte
    // atom:Int. Each preset carries port values as well as that number: restore loads the sound by
    // number and marks the ports for rebasing, so the port values show the same settings without
    // being applied over it.
    std::string describePresets()
    {
        std::ostringstream out;
        out << prefixes << "<" << factoryPresetUri << ">\n"
            << "\ta rdf:Property ;\n"
            << "\trdfs:label \"Factory preset\" ;\n"
            << "\trdfs:comment \"The number of the factory preset to load, from 0.\" ;\n"
            << "\trdfs:range xsd:int .\n\n";
        for (int p = 0; p < numFactoryPresets; ++p)
        {
            // The table position is also the number stored in the preset's state: the third preset
            // carries 2, which restore passes to loadFactoryPreset. Reordering the table therefore
            // changes what a stored number loads.
            const auto& preset = factoryPresets[(size_t)p];
            out << "<" << presetUri (p) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n"
                << "\tlv2:port ";
            // A host finds the port by its symbol, so these ids must equal the parameter ids that
            // writeParameterPort uses as symbols. The values are plain ones, in the port's own
            // range.
            for (int i = 0; i < numPresetParameters; ++i)
                out << (i == 0 ? "" : " , ") << "[\n\t\tlv2:symbol " << quoted (presetParameterIds[(size_t)i])
                    << " ;\n\t\tpset:value " << formatDecimal (preset.plainValues[(size_t)i]) << "\n\t]";
            // Loaded as the editor loads it: under its name, keeping a locked
            // Mix or Output, as one undoable step.
            out << " ;\n\tstate:state [\n\t\t<" << factoryPresetUri << "> \"" << p << "\"^^xsd:int\n\t] .\n\n";
        }
        return out.str();
    }

    // The manifest holds just enough for a host to find the plug-in, its editor and its presets;
    // rdfs:seeAlso leads to the details. The binary name goes between angle brackets as given, so
    // it must already be a valid relative address.
    std::string describeManifest (const std::string& binaryName)
    {
        std::ostringstream out;
        out << prefixes << "<" << pluginUri << ">\n"
            << "\ta lv2:Plugin ;\n"
            << "\tlv2:binary <" << binaryName << "> ;\n"
            << "\trdfs:seeAlso <janglebolt.ttl> ;\n"
            << "\tui:ui <" << uiUri
            << "> .\n\n"
            // The editor is the processor's own, in the same library: it needs
            // the instance itself, a window to live in and the host's idle calls.
            // It also takes part in ui:resize when a host offers it (jalv and
            // Ardour do), but LV2 marks that feature deprecated, so it is not
            // declared.
            << "<" << uiUri << ">\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << binaryName << "> ;\n"
            << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:touch ;\n"
            << "\tlv2:extensionData ui:idleInterface .\n\n";
        // Short entries let a host list the presets as belonging to this plug-in before it reads
        // presets.ttl.
        for (int p = 0; p < numFactoryPresets; ++p)
            out << "<" << presetUri (p) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n\n";
        return out.str();
    }
} // namespace

// Writes the shortest of the tried forms that reads back as the same float, so a default or limit
// in the text equals the one in the parameter table.
std::string formatDecimal (float value)
{
    char text[48]{};
    const auto magnitude = std::abs (value);

    // From 0.0001 up, twelve decimals hold at least nine significant digits, enough to restore any
    // float. Below 1e9 the longest text is a sign, nine digits, a point and twelve decimals, 23
    // characters, which fits the buffer. Zero has no magnitude to test and is let in by itself.
    if (value == 0.0f || (magnitude >= 1.0e-4f && magnitude < 1.0e9f))
    {
        // Plain decimals, as few digits after the point as read back exactly.
        for (int decimals = 0; decimals <= 12; ++decimals)
        {
            std::snprintf (text, sizeof text, "%.*f", decimals, (double)value);
            // The comparison is made as float, not double: 0.1f is slightly more than 0.1 as a
            // double, yet "0.1" reads back as the same float, so the loop stops at one decimal
            // after rejecting "0".
            if (std::strtof (text, nullptr) == value)
                break;
        }
    }
    else
    {
        // Very small and very large values count significant digits instead and may get an
        // exponent: 0.000025 fails with one digit and ends as 2.5e-05 with two.
        for (int digits = 1; digits <= 9; ++digits)
        {
            std::snprintf (text, sizeof text, "%.*g", digits, (double)value);
            if (std::strtof (text, nullptr) == value)
                break;
        }
    }

    std::string result (text);
    // A bare whole number would be an integer in Turtle, so 3 becomes 3.0 and the numbers stay
    // decimals. A text with an exponent is left alone, since 2e-05.0 would not be a number.
    if (result.find_first_of (".e") == std::string::npos)
        result += ".0";
    return result;
}

BundleFiles describeBundle (const std::string& binaryName)
{
    // The texts go in by position and are all std::string, so the compiler would not notice a
    // swap: the order must match the fields of BundleFiles.
    return { describeManifest (binaryName), describePlugin(), describePresets() };
}

} // namespace janglebolt::lv2
