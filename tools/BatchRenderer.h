#pragma once

#include "OfflineRenderer.h"

#include <functional>
#include <vector>

namespace janglebolt::render
{

/** One file of a batch and where its result goes. */
struct BatchItem
{
    juce::File input;
    juce::File output;
    /** Why this item cannot be rendered at all, found while planning; empty when it can. */
    juce::String problem;
};

/** Expands folders into their audio files (sorted by name, not recursive) and
    names every output FOLDER/<input name>.wav. An input that would overwrite
    itself or another input's output is kept, with its problem, so that it is
    reported like any other failed file. */
std::vector<BatchItem> planBatch (const std::vector<juce::File>& inputs, const juce::File& outputFolder);

struct BatchFileResult
{
    BatchItem item;
    juce::Result result = juce::Result::ok();
    RenderSummary summary;

    /** One line: input, output, ok, and either the summary or the error. */
    juce::String toJson() const;
};

/** Renders the items on `jobs` worker threads, each with a processor of its
    own configured by `options` (state, preset and --set values; the caller
    has checked that they apply). Each file starts from the same state as a
    single-file render with those options, so its output is the same to the
    bit whichever worker renders it and whatever it rendered before.

    onFinished is called for every item as it finishes and onProgress with the
    fraction of the whole batch, both on the calling thread. Returns the
    number of items that failed. */
int renderBatch (const RenderOptions& options,
                 const std::vector<BatchItem>& items,
                 int jobs,
                 const std::function<void (const BatchFileResult&)>& onFinished,
                 const std::function<void (double)>& onProgress);

} // namespace janglebolt::render
