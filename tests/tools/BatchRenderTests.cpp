/*
 * Runs the render tool as a command on folders of generated WAV files and judges it by its exit
 * code, its JSON lines and the files it leaves. The fixture gives each test its own temporary
 * folder, with inputs already created and outputs only named. Helpers pick the JSON lines out of
 * the mixed output and find the one for a given input. Single renders serve as the reference for
 * batch results.
 */
#include "RenderToolSupport.h"

#include <tuple>

using namespace rendertool;

namespace
{
/** The JSON lines of a run (stderr is mixed in; its lines start with the tool's name). */
std::vector<juce::var> jsonLines (const juce::String& output)
{
    // A line that starts with a brace but does not parse still adds an entry, a void value, so
    // tests that check the number of lines notice it.
    std::vector<juce::var> lines;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("{"))
            lines.push_back (juce::JSON::parse (line));
    return lines;
}

// Compares full paths, because two inputs may share a file name. The result points into the given
// vector, which must outlive it, and is null when no line matches.
const juce::var* findLineFor (const std::vector<juce::var>& lines, const juce::File& input)
{
    for (const auto& line : lines)
        if (line["input"].toString() == input.getFullPathName())
            return &line;
    return nullptr;
}

class BatchRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder itself has to be created here.
        folder = juce::File::createTempFile ("batch-render");
        ASSERT_TRUE (folder.createDirectory());
        inputs = folder.getChildFile ("inputs");
        ASSERT_TRUE (inputs.createDirectory());
        // Left uncreated on purpose: the tool has to make this folder, and a refused run can be
        // recognised by its absence.
        outputs = folder.getChildFile ("outputs");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File addInput (const juce::String& name, int channels, int length, double rate)
    {
        const auto file = inputs.getChildFile (name);
        writeWav (file, makeSignal (channels, length, rate), rate);
        return file;
    }

    // Searches the whole test folder, including inputs and outputs, so a leftover is found
    // wherever the tool put it.
    int temporaryFilesLeft() const
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*.tmp").size();
    }

    juce::File folder, inputs, outputs;
};
} // namespace

TEST_F (BatchRender, EveryFileSoundsExactlyAsItsOwnSingleRenderWithAnyNumberOfJobs)
{
    // Auto gain is on and moves during each file: a worker that carried the
    // correction from one file into the next would change every later file.
    const juce::StringArray options { "--preset", "Paper Cone", "--set", "mix=0.7", "--set", "contact=0.9", "--tail", "0.2", "--block", "300" };
    // The files differ in rate, length or channel count, so settings kept from the previous file
    // would show. With four files and at most three jobs, some worker has to render more than one.
    const std::vector<juce::File> files { addInput ("first.wav", 2, 30000, 44100.0), addInput ("second.wav", 1, 24000, 48000.0),
                                          addInput ("third.wav", 2, 40000, 96000.0), addInput ("fourth.wav", 2, 20000, 48000.0) };

    const auto singles = folder.getChildFile ("singles");
    ASSERT_TRUE (singles.createDirectory());
    // These reference renders use the same options as the batches, one process per file.
    for (const auto& file : files)
    {
        juce::StringArray command { file.getFullPathName(), singles.getChildFile (file.getFileName()).getFullPathName() };
        command.addArray (options);
        const auto run = runTool (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    for (const char* jobs : { "1", "2", "3" })
    {
        SCOPED_TRACE (juce::String ("-j ") + jobs);
        // Clears the previous pass, whose files would otherwise satisfy the checks below even if
        // this run wrote nothing.
        outputs.deleteRecursively();
        juce::StringArray command;
        for (const auto& file : files)
            command.add (file.getFullPathName());
        command.addArray ({ "--out-dir", outputs.getFullPathName(), "-j", jobs });
        command.addArray (options);

        const auto run = runTool (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto lines = jsonLines (run.output);
        EXPECT_EQ (lines.size(), files.size()) << run.output;

        for (const auto& file : files)
        {
            const auto rendered = outputs.getChildFile (file.getFileName());
            ASSERT_TRUE (rendered.existsAsFile()) << rendered.getFullPathName();
            // The comparison is byte for byte, so the file headers have to match as well as the
            // samples.
            EXPECT_TRUE (rendered.hasIdenticalContentTo (singles.getChildFile (file.getFileName()))) << file.getFileName();

            const auto* line = findLineFor (lines, file);
            ASSERT_NE (line, nullptr) << file.getFileName();
            EXPECT_TRUE ((bool) (*line)["ok"]);
            EXPECT_EQ ((*line)["output"].toString(), rendered.getFullPathName());
            // The same latency is expected at 44.1, 48 and 96 kHz.
            EXPECT_EQ ((int) (*line)["latencySamples"], 61);
            EXPECT_GT ((double) (*line)["realtimeFactor"], 0.0);
        }
    }
}

TEST_F (BatchRender, FoldersExpandAndAFailedFileDoesNotStopTheOthers)
{
    const auto good = addInput ("good.wav", 2, 9000, 48000.0);
    const auto alsoGood = addInput ("also good.wav", 1, 9000, 44100.0);
    const auto broken = inputs.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio at all\n"));
    ASSERT_TRUE (inputs.getChildFile ("notes.txt").replaceWithText ("ignored: not an audio file name\n"));
    const auto missing = folder.getChildFile ("missing.wav");

    // The folder stands for three inputs, the two good files and the broken one, while notes.txt
    // is passed over. The missing file named directly makes four, hence four JSON lines.
    const auto run = runTool ({ inputs.getFullPathName(), missing.getFullPathName(), "--out-dir", outputs.getFullPathName(), "-j", "2" });
    // One failed file is enough for exit code 2, although the others were rendered.
    EXPECT_EQ (run.exitCode, 2) << run.output;

    const auto lines = jsonLines (run.output);
    ASSERT_EQ (lines.size(), 4u) << run.output;
    for (const auto& [input, shouldWork, mentions] : { std::tuple { good, true, "" }, std::tuple { alsoGood, true, "" },
                                                       std::tuple { broken, false, "not a WAV" },
                                                       std::tuple { missing, false, "no such file" } })
    {
        const auto* line = findLineFor (lines, input);
        ASSERT_NE (line, nullptr) << input.getFileName();
        EXPECT_EQ ((bool) (*line)["ok"], shouldWork) << input.getFileName();
        // A result takes its input's base name with .wav, and a failed input must leave no file
        // under that name.
        EXPECT_EQ (outputs.getChildFile (input.getFileNameWithoutExtension() + ".wav").existsAsFile(), shouldWork);
        if (! shouldWork)
        {
            EXPECT_TRUE ((*line)["error"].toString().contains (mentions)) << (*line)["error"].toString();
        }
    }

    EXPECT_TRUE (run.output.contains ("2 of 4 files failed")) << run.output;
    EXPECT_FALSE (outputs.getChildFile ("notes.wav").exists());
    EXPECT_EQ (temporaryFilesLeft(), 0);
}

TEST_F (BatchRender, NeverOverwritesAnInputOrAnotherInputsResult)
{
    const auto first = addInput ("take.wav", 1, 5000, 48000.0);
    const auto other = folder.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    const auto sameName = other.getChildFile ("take.wav");
    // This take has 7000 samples and the other 5000, so the length of a result tells which input
    // it came from.
    writeWav (sameName, makeSignal (1, 7000, 48000.0), 48000.0);
    juce::MemoryBlock original;
    ASSERT_TRUE (sameName.loadFileAsData (original));

    // Two inputs of the same name: the first keeps the output name.
    {
        const auto run = runTool ({ first.getFullPathName(), sameName.getFullPathName(), "--out-dir", outputs.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << run.output;
        const auto lines = jsonLines (run.output);
        ASSERT_EQ (lines.size(), 2u) << run.output;
        ASSERT_NE (findLineFor (lines, first), nullptr);
        ASSERT_NE (findLineFor (lines, sameName), nullptr);
        EXPECT_TRUE ((bool) (*findLineFor (lines, first))["ok"]);
        EXPECT_FALSE ((bool) (*findLineFor (lines, sameName))["ok"]);
        EXPECT_TRUE ((*findLineFor (lines, sameName))["error"].toString().contains ("already written")) << run.output;
        EXPECT_EQ (readAudio (outputs.getChildFile ("take.wav")).getNumSamples(), 5000);
    }

    // Into the folder of an input: neither that input's own result nor the
    // other file's may replace it.
    for (const auto& arguments : { juce::StringArray { sameName.getFullPathName() },
                                   juce::StringArray { first.getFullPathName(), sameName.getFullPathName() } })
    {
        // In the first case the file's own result would land on itself. In the second, the result
        // of inputs/take.wav would also be named other/take.wav and replace the second input.
        juce::StringArray command (arguments);
        command.addArray ({ "--out-dir", other.getFullPathName() });
        const auto run = runTool (command);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains ("overwrit")) << run.output;

        juce::MemoryBlock now;
        // The exit code alone would not show whether the input was touched, so its bytes are
        // compared with the copy taken at the start.
        ASSERT_TRUE (sameName.loadFileAsData (now));
        EXPECT_TRUE (now == original);
    }
    EXPECT_EQ (temporaryFilesLeft(), 0);
}

TEST_F (BatchRender, OptionsThatCannotApplyStopTheBatchBeforeAnythingIsWritten)
{
    const auto file = addInput ("one.wav", 2, 4000, 48000.0);

    for (const auto& bad : { juce::StringArray { "--set", "contact=2" }, juce::StringArray { "--preset", "Brass Band" } })
    {
        juce::StringArray command { file.getFullPathName(), "--out-dir", outputs.getFullPathName() };
        command.addArray (bad);
        const auto run = runTool (command);
        SCOPED_TRACE (bad.joinIntoString (" "));
        EXPECT_EQ (run.exitCode, 2) << run.output;
        // A mistake in the options concerns the whole batch, so it is reported without a JSON line
        // for any file and before the output folder is made.
        EXPECT_TRUE (jsonLines (run.output).empty()) << run.output;
        EXPECT_FALSE (outputs.exists());
    }

    // An output folder that is a file is refused the same way.
    ASSERT_TRUE (outputs.replaceWithText ("a file"));
    // The refused runs above left nothing at this path, so a plain file could be put there.
    const auto run = runTool ({ file.getFullPathName(), "--out-dir", outputs.getFullPathName() });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains ("is a file")) << run.output;
}
