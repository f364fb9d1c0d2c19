/*
 * Turns a list of files and folders into items, each with an output path or the reason it cannot
 * run, and renders them on several threads. Each worker takes the next free item, renders it with
 * a processor of its own and puts the result in a queue guarded by a mutex. The calling thread
 * empties that queue, so both callbacks run there and need no locking against each other. Planning
 * comes first, because the workers write to the planned outputs without checking again for
 * clashes.
 */
#include "BatchRenderer.h"

#include "InputFormats.h"
#include "ProcessorSetup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace janglebolt::render
{

namespace
{
    bool isAudioFileName (const juce::File& file)
    {
        // A dot file can carry an audio extension, as the "._song.wav" companions macOS leaves on
        // foreign drives do, so the extension alone is not enough.
        return ! file.getFileName().startsWithChar ('.') && file.hasFileExtension (inputFileExtensions);
    }

    std::vector<juce::File> audioFilesIn (const juce::File& folder)
    {
        std::vector<juce::File> files;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            if (isAudioFileName (file))
                files.push_back (file);

        // Natural order puts "take2.wav" before "take10.wav". The order also matters to planBatch,
        // where the first of two clashing inputs keeps the output name.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            return a.getFileName().compareNatural (b.getFileName()) < 0;
        });
        return files;
    }

    /** The auto-gain correction prepareToPlay would start a fresh, configured processor with. */
    float startingAutoGainDb (const JangleboltProcessor& processor)
    {
        // A correction still waiting to be restored takes precedence over the current one.
        return processor.autoGainRestorePending.load() ? processor.pendingAutoGainDb.load() : processor.autoGainDb.load();
    }
} // namespace

std::vector<BatchItem> planBatch (const std::vector<juce::File>& inputs, const juce::File& outputFolder)
{
    std::vector<BatchItem> items;

    for (const auto& input : inputs)
    {
        // A path that does not exist lands here too and is planned like a file; nothing checks at
        // this point that it can be opened.
        if (! input.isDirectory())
        {
            // Only the last extension is dropped: "song.live.flac" becomes "song.live.wav".
            items.push_back ({ input, outputFolder.getChildFile (input.getFileNameWithoutExtension() + ".wav"), {} });
            continue;
        }

        const auto files = audioFilesIn (input);
        // An empty folder becomes an item with a problem, so it counts as a failure instead of
        // vanishing from the report.
        if (files.empty())
            items.push_back ({ input, {}, "no " + juce::String (inputFormatNames) + " files in " + input.getFullPathName() });

        for (const auto& file : files)
            items.push_back ({ file, outputFolder.getChildFile (file.getFileNameWithoutExtension() + ".wav"), {} });
    }

    // No result may replace a file the batch reads, its own input or another's.
    std::map<juce::String, juce::File> readFiles;
    for (const auto& item : items)
        readFiles.emplace (item.input.getFullPathName(), item.input);

    // Two inputs named alike (song.wav and song.flac, or the same name in two
    // folders) would overwrite each other's result: the first one keeps it.
    std::map<juce::String, juce::File> claimed;
    for (auto& item : items)
    {
        if (item.problem.isNotEmpty())
            continue;

        // This input is in readFiles as well, so the test has to come before the general one to
        // give the plainer message.
        if (item.output == item.input)
        {
            item.problem = item.input.getFullPathName() + " would be overwritten by its own output; choose another --out-dir";
            continue;
        }

        if (const auto read = readFiles.find (item.output.getFullPathName()); read != readFiles.end())
        {
            item.problem = "the output " + item.output.getFullPathName() + " would overwrite the input "
                           + read->second.getFullPathName() + "; choose another --out-dir";
            continue;
        }

        // Only items that passed both tests above claim a name, so a rejected one does not block a
        // later input. With a/song.wav and then b/song.flac, the first claims song.wav and the
        // second gets the problem.
        const auto key = item.output.getFullPathName();
        if (const auto it = claimed.find (key); it != claimed.end())
            item.problem = "the output " + key + " is already written for " + it->second.getFullPathName();
        else
            claimed.emplace (key, item.input);
    }

    return items;
}

juce::String BatchFileResult::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("input", item.input.getFullPathName());
    object->setProperty ("output", item.output == juce::File() ? juce::String() : item.output.getFullPathName());
    object->setProperty ("ok", result.wasOk());

    if (result.wasOk())
    {
        const auto details = summary.toVar();
        // The summary's properties go straight into the same object, not into a nested one.
        for (const auto& property : details.getDynamicObject()->getProperties())
            object->setProperty (property.name, property.value);
        if (summary.warning.isNotEmpty())
            object->setProperty ("warning", summary.warning);
    }
    else
    {
        object->setProperty ("error", result.getErrorMessage());
    }

    return juce::JSON::toString (juce::var (object), true);
}

int renderBatch (const RenderOptions& options,
                 const std::vector<BatchItem>& items,
                 int jobs,
                 const std::function<void (const BatchFileResult&)>& onFinished,
                 const std::function<void (double)>& onProgress)
{
    // Never more workers than items, and at least one: 8 jobs for 3 items give 3, and 0 jobs give
    // 1. The inner max keeps the upper limit at 1 for an empty batch.
    const int workerCount = juce::jlimit (1, std::max (1, (int) items.size()), jobs);

    // Processors are made and configured here, where the framework expects
    // objects with parameters to be built; the workers only render.
    std::vector<std::unique_ptr<JangleboltProcessor>> processors;
    for (int w = 0; w < workerCount; ++w)
    {
        processors.push_back (std::make_unique<JangleboltProcessor>());
        // No thread runs yet, so returning here is simple: every item is reported with the same
        // error and counted as failed.
        if (auto applied = applyOptions (*processors.back(), options); applied.failed())
        {
            for (const auto& item : items)
                onFinished ({ item, applied, {} });
            return (int) items.size();
        }
    }
    // Read before any rendering, which may change the value. All processors are configured alike,
    // so the first stands for them all.
    const float initialAutoGainDb = startingAutoGainDb (*processors.front());

    // Progress is weighed by file size: known up front and close enough to the work.
    std::vector<double> weights;
    double totalWeight = 0.0;
    for (const auto& item : items)
    {
        // At least 1, so that an empty or missing file still counts and the total of a batch with
        // items is above zero. Files of 30 and 10 bytes put the batch at 0.75 once the first is
        // done.
        weights.push_back ((double) std::max<juce::int64> (1, item.input.getSize()));
        totalWeight += weights.back();
    }

    std::atomic<size_t> nextItem { 0 };
    std::unique_ptr<std::atomic<double>[]> workerProgress (new std::atomic<double>[(size_t) workerCount]);
    // Before C++20 a default-constructed atomic holds no defined value, so each is set before the
    // threads start.
    for (int w = 0; w < workerCount; ++w)
        workerProgress[(size_t) w].store (0.0);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<BatchFileResult> finished;
    // Guarded by the mutex, like the queue. It starts at the full count, so the loop below cannot
    // take workers that have yet to start for finished ones.
    int running = workerCount;

    const auto work = [&] (int w) {
        auto& processor = *processors[(size_t) w];
        auto& progress = workerProgress[(size_t) w];
        double completed = 0.0;

        // The atomic increment gives each index to exactly one worker; an index past the end stops
        // it.
        for (size_t i = nextItem++; i < items.size(); i = nextItem++)
        {
            BatchFileResult result { items[i], juce::Result::ok(), {} };

            if (items[i].problem.isNotEmpty())
            {
                result.result = juce::Result::fail (items[i].problem);
            }
            else
            {
                auto fileOptions = options;
                fileOptions.input = items[i].input;
                fileOptions.output = items[i].output;

                // prepareToPlay starts auto gain from the correction the last
                // file ended with; every file starts as a fresh render would.
                processor.pendingAutoGainDb.store (initialAutoGainDb);
                processor.autoGainRestorePending.store (true);

                const double weight = weights[i];
                result.result = renderFile (fileOptions, processor, result.summary, [&] (double fraction) {
                    progress.store (completed + fraction * weight);
                });
            }

            // Failed and skipped items add their full weight too, so the batch still reaches 1.
            completed += weights[i];
            progress.store (completed);

            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished.push_back (std::move (result));
            }
            wake.notify_one();
        }

        {
            // Lowered only after the worker's last result is queued, so zero means that no more
            // results will come.
            const std::lock_guard<std::mutex> lock (mutex);
            --running;
        }
        wake.notify_one();
    };

    std::vector<std::thread> threads;
    for (int w = 0; w < workerCount; ++w)
        threads.emplace_back (work, w);

    int failures = 0;
    for (bool allDone = false; ! allDone;)
    {
        std::deque<BatchFileResult> ready;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The time limit keeps onProgress going about ten times a second while long files
            // render and nothing finishes.
            wake.wait_for (lock, std::chrono::milliseconds (100), [&] { return ! finished.empty() || running == 0; });
            // Taken under the same lock as the running count: when allDone turns true, the last
            // results are already in ready and are still reported below.
            ready.swap (finished);
            allDone = running == 0;
        }

        // The lock is released by now, so a slow onFinished does not hold up the workers.
        for (const auto& result : ready)
        {
            if (result.result.failed())
                ++failures;
            onFinished (result);
        }

        double done = 0.0;
        for (int w = 0; w < workerCount; ++w)
            done += workerProgress[(size_t) w].load();
        onProgress (totalWeight > 0.0 ? done / totalWeight : 1.0);
    }

    // The workers use this function's locals by reference, and one may still be in its final
    // notify when running reaches zero. Destroying a thread that was not joined would also end the
    // program.
    for (auto& thread : threads)
        thread.join();

    return failures;
}

} // namespace janglebolt::render
