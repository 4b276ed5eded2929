// Resampling a four-channel 512 x 512 image to 0.37 of its size with "lanczos4", the channels
// sharing the first one's contributor lists as the GUI's bitmap rendering does.
#include "qelbase/juce5/ImageResampler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void BM_ImageResamplerLanczos4FourChannels(benchmark::State &state)
{
    constexpr int size = 512, channels = 4;
    // The cast truncates: 512 * 0.37 = 189.44 gives 189 pixels a side.
    const int target = (int)(size * 0.37);
    std::vector<float> row(size);
    // 37 is odd, so the row takes all 256 levels once before repeating at x = 256; x = 7 gives 259
    // % 256 = 3, or 3/255.
    for (int x = 0; x < size; ++x)
        row[(size_t)x] = (float)((x * 37) % 256) / 255.0f;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<qel::ImageResampler>> resamplers;
        // Null for the first channel, which therefore gets no lists to share. They start null
        // again each iteration because the resamplers are rebuilt, inside the timed region.
        qel::ImageResampler::ContributorList *listX = nullptr, *listY = nullptr;
        for (int c = 0; c < channels; ++c)
        {
            resamplers.push_back(std::make_unique<qel::ImageResampler>(
                size, size, target, target, qel::ImageResampler::boundaryClamp, 0.0f, 1.0f,
                "lanczos4", listX, listY));
            // Must happen before the second channel is constructed, since channels 1 to 3 receive
            // these pointers.
            if (c == 0)
                resamplers[0]->contributorLists(listX, listY);
        }
        float sum = 0.0f;
        for (int y = 0; y < size; ++y)
            for (auto &r : resamplers)
            {
                r->putLine(row.data());
                // When shrinking, many source rows complete no output line, so the loop runs until
                // getLine() returns null.
                while (const float *line = r->getLine())
                    sum += line[0];
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * size * size * channels);
}
BENCHMARK(BM_ImageResamplerLanczos4FourChannels)->Unit(benchmark::kMillisecond);
} // namespace
