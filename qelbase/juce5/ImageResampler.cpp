/*
 * Resamples rows of float samples to another size with two one-dimensional filter passes. The
 * constructor picks a kernel by name, turns it into a list of weighted source pixels for each
 * destination pixel of either axis, and decides by estimated work which axis is filtered first.
 * Source rows then go in from the top through putLine, and finished rows come out of getLine,
 * which answers null while a row it needs has not arrived. In between, a fixed set of row buffers
 * holds each row until its last use, counted beforehand by restart. Once the status is no longer
 * okay, both calls refuse.
 */
#include "qelbase/juce5/ImageResampler.h"

#include <cmath>
#include <initializer_list>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace qel
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Turns tiny kernel values, such as the rounding residue of a sinc at its zeros, into an exact 0,
// which buildLists then leaves out of the contributor lists.
float clean(double t)
{
    return fabs(t) < 0.0000125 ? 0.0f : (float)t;
}

double sinc(double x)
{
    const double y = x * pi;
    // Near 0 the quotient would become 0 / 0, so the first terms of the Taylor series stand in for
    // it; at x = 0 they give exactly 1.
    if (fabs(y) < 0.01)
        return 1.0 + y * y * (y * y / 120.0 - 1.0 / 6.0);
    return sin(y) / y;
}

// The exact Blackman window.
double blackmanWindow(double x)
{
    return 0.42659071 + 0.49656062 * cos(pi * x) + 0.07684867 * cos(2.0 * pi * x);
}

// Modified Bessel function of order 0, by its power series.
double besselI0(double x)
{
    // After step k the term is (x / 2)^k / k!, and its square is what the series adds. The loop
    // ends when a square no longer changes the sum in double precision; for x = 0 that is the
    // first step, with the result 1.
    const double h = x * 0.5;
    double sum = 1.0, term = 1.0;
    for (int k = 1;; ++k)
    {
        term = term * h / k;
        const double square = term * term;
        sum += square;
        if (square <= sum * 1e-16)
            return sum;
    }
}

// Half open, so that a sample exactly midway between two pixels counts for one of them: -0.5 gives
// 1 and 0.5 gives 0.
float box(float t)
{
    return t >= -0.5f && t < 0.5f ? 1.0f : 0.0f;
}

float tent(float t)
{
    const float a = fabsf(t);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

// Both pieces give 0.5 at a distance of 0.5, so the curve has no step there.
float bell(float t)
{
    const float a = fabsf(t);
    if (a < 0.5f)
        return 0.75f - t * t;
    if (a < 1.5f)
        return 0.5f * (a - 1.5f) * (a - 1.5f);
    return 0.0f;
}

// Gives 2/3 at 0 and 1/6 at a distance of 1, so it smooths even when the size stays the same.
float bSpline(float t)
{
    const float a = fabsf(t);
    if (a < 1.0f)
        return 2.0f / 3.0f - t * t + a * a * a / 2.0f;
    if (a < 2.0f)
        return (2.0f - a) * (2.0f - a) * (2.0f - a) / 6.0f;
    return 0.0f;
}

float mitchell(float t)
{
    const float a = fabsf(t);
    if (a < 1.0f)
        return (7.0f * a * a * a - 12.0f * a * a + 16.0f / 3.0f) / 6.0f;
    if (a < 2.0f)
        return (-7.0f / 3.0f * a * a * a + 12.0f * a * a - 20.0f * a + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

// A sinc windowed by a wider sinc that falls to 0 at the given number of lobes. That number must
// match the support in the filter's table entry.
float lanczos(float t, float lobes)
{
    const float a = fabsf(t);
    return a < lobes ? clean(sinc(a) * sinc(a / lobes)) : 0.0f;
}

float lanczos3(float t)
{
    return lanczos(t, 3.0f);
}

float lanczos4(float t)
{
    return lanczos(t, 4.0f);
}

float lanczos6(float t)
{
    return lanczos(t, 6.0f);
}

float lanczos12(float t)
{
    return lanczos(t, 12.0f);
}

// The window's argument is divided by 3 so that its range of 0 to 1 covers the kernel's whole
// support; gaussian does the same with 1.25.
float blackman(float t)
{
    const float a = fabsf(t);
    return a < 3.0f ? clean(sinc(a) * blackmanWindow(a / 3.0)) : 0.0f;
}

float kaiser(float t)
{
    // The value for 40 dB of attenuation.
    const float alpha = 2.0f * 2.0612938f;
    const float a = fabsf(t);
    // Leaving here also keeps the argument of the square root below from going negative.
    if (a >= 3.0f)
        return 0.0f;
    const float ratio = a / 3.0f;
    const double window = besselI0(alpha * sqrt(1.0 - ratio * ratio)) / besselI0(alpha);
    return clean(sinc(a) * window);
}

float gaussian(float t)
{
    const float a = fabsf(t);
    if (a >= 1.25f)
        return 0.0f;
    return clean(exp(-2.0 * t * t) * sqrt(2.0 / pi) * blackmanWindow(a / 1.25));
}

// Gives 1 at 0 and 0 at a distance of 1, so at equal size and without an offset each pixel keeps
// its own value.
float catmullRom(float t)
{
    const float a = fabsf(t);
    if (a < 1.0f)
        return (9.0f * a * a * a - 15.0f * a * a + 6.0f) / 6.0f;
    if (a < 2.0f)
        return (-3.0f * a * a * a + 15.0f * a * a - 24.0f * a + 12.0f) / 6.0f;
    return 0.0f;
}

// The family behind the three quadratic filters; r sets the sharpness. With r = 1 the value is 1
// at 0 and 0 at a distance of 1, so samples are interpolated; with r = 0.5 it is 0.75 and 0.125,
// which smooths. The pieces meet at 0.5 with the value r / 2 + 0.5 - r / 2 = 0.5.
float quadratic(float t, float r)
{
    const float a = fabsf(t);
    if (a <= 0.5f)
        return -2.0f * r * a * a + (r + 1.0f) / 2.0f;
    if (a < 1.5f)
        return r * a * a + (-2.0f * r - 0.5f) * a + 0.75f * (r + 1.0f);
    return 0.0f;
}

float quadraticInterpolation(float t)
{
    return quadratic(t, 1.0f);
}

float quadraticApproximation(float t)
{
    return quadratic(t, 0.5f);
}

float quadraticMix(float t)
{
    return quadratic(t, 0.8f);
}

// A kernel with the distance from 0 beyond which it is zero. buildLists evaluates no pixels far
// outside the support, so a value too small would cut the kernel off.
struct Filter
{
    const char *name;
    float (*kernel)(float);
    float support;
};

// The constructor finds entries by exact name, and filterName exposes their positions as indices,
// so reordering the table changes what an index means.
const Filter filters[] = {
    {"box", box, 0.5f},
    {"tent", tent, 1.0f},
    {"bell", bell, 1.5f},
    {"b-spline", bSpline, 2.0f},
    {"mitchell", mitchell, 2.0f},
    {"lanczos3", lanczos3, 3.0f},
    {"blackman", blackman, 3.0f},
    {"lanczos4", lanczos4, 4.0f},
    {"lanczos6", lanczos6, 6.0f},
    {"lanczos12", lanczos12, 12.0f},
    {"kaiser", kaiser, 3.0f},
    {"gaussian", gaussian, 1.25f},
    {"catmullrom", catmullRom, 2.0f},
    {"quadratic_interp", quadraticInterpolation, 1.5f},
    {"quadratic_approx", quadraticApproximation, 1.5f},
    {"quadratic_mix", quadraticMix, 1.5f},
};
constexpr int numberOfFilters = (int)(sizeof(filters) / sizeof(filters[0]));

// Source indices are 16-bit, and so are the counts of contributors.
constexpr int largestSourceSize = 65536;
constexpr double largestCount = 65535.0;

// Brings a pixel position outside the source back to 0 .. size - 1. For a size of 5, reflect maps
// -1 to 1 and 5 to 4, wrap maps -1 to 4 and 5 to 0, and the remaining mode holds the nearest edge
// pixel, 0 or 4.
int mapIndex(int j, int size, ImageResampler::BoundaryOperation boundary)
{
    if (j >= 0 && j < size)
        return j;
    if (j < 0)
    {
        if (boundary == ImageResampler::boundaryReflect)
            return -j >= size ? size - 1 : -j;
        if (boundary == ImageResampler::boundaryWrap)
            return ((j % size) + size) % size;
        return 0;
    }
    if (boundary == ImageResampler::boundaryReflect)
    {
        const int k = 2 * size - 1 - j;
        return k < 0 ? 0 : k;
    }
    if (boundary == ImageResampler::boundaryWrap)
        return j % size;
    return size - 1;
}

// The reach of one destination pixel along the source: its centre in source coordinates, and the
// first and last positions to try, both inclusive. They may lie outside the source until mapIndex
// maps them.
struct Span
{
    float center;
    int left, right;
};

// The contributor lists of one axis: one entry per destination pixel, every contributor in one
// allocation. False when a pixel has no contributor or the lists cannot be held.
bool buildLists(ImageResampler::ContributorList *&lists, ImageResampler::Contributor *&block,
                int sourceSize, int destinationSize, ImageResampler::BoundaryOperation boundary,
                const Filter &filter, float filterScale, float sourceOffset)
{
    const float scale = (float)destinationSize / (float)sourceSize;
    const bool downsampling = scale < 1.0f;
    // When shrinking, the kernel is stretched over the source so that it averages the pixels being
    // merged. Box from 4 pixels to 2 has a scale of 0.5 and so a half width of 0.5 / 0.5 = 1
    // source pixel.
    const float halfWidth =
        downsampling ? filter.support / scale * filterScale : filter.support * filterScale;
    Span *spans = static_cast<Span *>(malloc(sizeof(Span) * (size_t)destinationSize));
    lists = static_cast<ImageResampler::ContributorList *>(
        calloc((size_t)destinationSize, sizeof(ImageResampler::ContributorList)));
    // Whatever has been allocated for lists or block stays with the caller on failure and is freed
    // by the destructor through the owned axis; the spans are freed here on each way out.
    if (spans == nullptr || lists == nullptr)
    {
        free(spans);
        return false;
    }
    size_t total = 0;
    for (int i = 0; i < destinationSize; ++i)
    {
        // Pixel centres lie at half positions, hence the two shifts by 0.5. From 4 pixels to 2,
        // destination pixel 0 is centred at 0.5 / 0.5 - 0.5 = 0.5, midway between source pixels 0
        // and 1.
        const float center = ((float)i + 0.5f) / scale - 0.5f + sourceOffset;
        const double left = floor((double)(center - halfWidth));
        const double right = ceil((double)(center + halfWidth));
        // The negated comparison also refuses NaN, and the limits keep the conversions to int and
        // the 16-bit count in range.
        if (!(right - left + 1.0 <= largestCount) || fabs(left) > 1e9 || fabs(right) > 1e9)
        {
            free(spans);
            return false;
        }
        spans[i] = {center, (int)left, (int)right};
        // An upper bound for the block, since contributors of zero weight are dropped later.
        total += (size_t)(spans[i].right - spans[i].left + 1);
    }
    block = static_cast<ImageResampler::Contributor *>(
        malloc(sizeof(ImageResampler::Contributor) * total));
    if (block == nullptr)
    {
        free(spans);
        return false;
    }
    ImageResampler::Contributor *next = block;
    bool built = true;
    for (int i = 0; i < destinationSize && built; ++i)
    {
        const Span span = spans[i];
        // The distance in kernel units. In the example of 4 pixels to 2 with box, pixels -1 to 2
        // give 0.75, 0.25, -0.25 and -0.75, so pixels 0 and 1 remain with a weight of 0.5 each.
        auto argument = [&](int j)
        {
            const float distance = span.center - (float)j;
            return downsampling ? distance * scale / filterScale : distance / filterScale;
        };
        float weightTotal = 0.0f;
        for (int j = span.left; j <= span.right; ++j)
            weightTotal += filter.kernel(argument(j));
        ImageResampler::ContributorList &list = lists[i];
        list.contributors = next;
        list.count = 0;
        // Weights that sum to nothing cannot be normalised: the pixel has no contributor.
        if (weightTotal == 0.0f || !std::isfinite(weightTotal))
        {
            built = false;
            break;
        }
        int largest = -1;
        float largestWeight = 0.0f, sum = 0.0f;
        for (int j = span.left; j <= span.right; ++j)
        {
            const float weight = filter.kernel(argument(j)) / weightTotal;
            if (weight == 0.0f)
                continue;
            const int k = list.count;
            // Positions that map to the same pixel, as happens at the edges, stay separate
            // entries. Use counts therefore count entries, not distinct rows. The index fits 16
            // bits because the constructor limits the source to 65536 pixels.
            list.contributors[k] = {weight, (uint16_t)mapIndex(j, sourceSize, boundary)};
            if (largest < 0 || weight > largestWeight)
            {
                largest = k;
                largestWeight = weight;
            }
            sum += weight;
            list.count = (uint16_t)(k + 1);
        }
        if (list.count == 0)
        {
            built = false;
            break;
        }
        // Rounding can leave the sum slightly off 1, which would shift the level of flat areas.
        // The largest weight takes the difference, where it matters least in proportion.
        if (sum != 1.0f)
            list.contributors[largest].weight += 1.0f - sum;
        // The lists are packed one after another, so the next pixel starts right behind the
        // contributors just kept.
        next += list.count;
    }
    free(spans);
    return built;
}

int64_t contributorCount(const ImageResampler::ContributorList *lists, int size)
{
    int64_t count = 0;
    for (int i = 0; i < size; ++i)
        count += lists[i].count;
    return count;
}
} // namespace

int ImageResampler::filterCount()
{
    return numberOfFilters;
}

const char *ImageResampler::filterName(int index)
{
    return index >= 0 && index < numberOfFilters ? filters[index].name : nullptr;
}

ImageResampler::ImageResampler(int sourceW, int sourceH, int destinationW, int destinationH,
                               BoundaryOperation boundaryOperation, float low, float high,
                               const char *name, ContributorList *givenListX,
                               ContributorList *givenListY, float filterScaleX, float filterScaleY,
                               float sourceOffsetX, float sourceOffsetY)
    : sourceWidth(sourceW),
      sourceHeight(sourceH),
      destinationWidth(destinationW),
      destinationHeight(destinationH),
      boundary(boundaryOperation),
      sampleLow(low),
      sampleHigh(high)
{
    // Sizes of 0 divide by zero; sources beyond 16-bit indices cannot be listed; filter scales
    // and offsets that are not finite positions make no kernel arguments.
    const bool usable = sourceW > 0 && sourceH > 0 && destinationW > 0 && destinationH > 0 &&
                        sourceW <= largestSourceSize && sourceH <= largestSourceSize &&
                        filterScaleX > 0.0f && filterScaleY > 0.0f && std::isfinite(filterScaleX) &&
                        std::isfinite(filterScaleY) && std::isfinite(sourceOffsetX) &&
                        std::isfinite(sourceOffsetY);
    if (!usable)
    {
        // Unusable arguments report the same status as a failed allocation.
        currentStatus = statusOutOfMemory;
        return;
    }
    if (name == nullptr)
        name = "lanczos4";
    const Filter *filter = nullptr;
    for (const Filter &f : filters)
        if (strcmp(f.name, name) == 0)
            filter = &f;
    if (filter == nullptr)
    {
        currentStatus = statusBadFilterName;
        return;
    }

    // Lists passed in are borrowed: they must fit this axis's sizes and outlive this object. The
    // filter, its scale and the offset have no effect on such an axis.
    if (givenListX != nullptr)
        axisX.lists = givenListX;
    else
    {
        axisX.owned = true;
        if (!buildLists(axisX.lists, axisX.block, sourceWidth, destinationWidth, boundary, *filter,
                        filterScaleX, sourceOffsetX))
        {
            currentStatus = statusOutOfMemory;
            return;
        }
    }
    if (givenListY != nullptr)
        axisY.lists = givenListY;
    else
    {
        axisY.owned = true;
        if (!buildLists(axisY.lists, axisY.block, sourceHeight, destinationHeight, boundary,
                        *filter, filterScaleY, sourceOffsetY))
        {
            currentStatus = statusOutOfMemory;
            return;
        }
    }

    // Compares the multiplications of both orders, with vertical ones weighted by 4/3. With 400 x
    // and 100 y contributors, a source of 100 by 100 and a destination of 200 by 50, x first costs
    // 40000 + 26666 and y first 13333 + 20000, so x is delayed. On a tie, enlarging delays x,
    // which keeps the buffered rows narrower.
    const int64_t xOps = contributorCount(axisX.lists, destinationWidth);
    const int64_t yOps = contributorCount(axisY.lists, destinationHeight);
    const int64_t xyOps = xOps * sourceHeight + (4 * yOps * destinationWidth) / 3;
    const int64_t yxOps = (4 * yOps * sourceWidth) / 3 + xOps * destinationHeight;
    delayX = xyOps > yxOps || (xyOps == yxOps && sourceWidth < destinationWidth);
    intermediateWidth = delayX ? sourceWidth : destinationWidth;

    useCounts = static_cast<int32_t *>(calloc((size_t)sourceHeight, sizeof(int32_t)));
    present = static_cast<uint8_t *>(calloc((size_t)sourceHeight, 1));
    slotOfRow = static_cast<int *>(malloc(sizeof(int) * (size_t)sourceHeight));
    slots = static_cast<Slot *>(malloc(sizeof(Slot) * scanBufferSlots));
    destinationLine = static_cast<float *>(malloc(sizeof(float) * (size_t)destinationWidth));
    if (delayX)
        temporaryLine = static_cast<float *>(malloc(sizeof(float) * (size_t)intermediateWidth));
    if (useCounts == nullptr || present == nullptr || slotOfRow == nullptr || slots == nullptr ||
        destinationLine == nullptr || (delayX && temporaryLine == nullptr))
    {
        // The slots still hold uninitialised line pointers here. Setting them to null keeps the
        // destructor from freeing those; it releases the other buffers itself.
        free(slots);
        slots = nullptr;
        currentStatus = statusOutOfMemory;
        return;
    }
    for (int i = 0; i < scanBufferSlots; ++i)
        slots[i] = {-1, nullptr};
    restart();
}

ImageResampler::~ImageResampler()
{
    if (slots != nullptr)
        for (int i = 0; i < scanBufferSlots; ++i)
            free(slots[i].line);
    free(slots);
    free(slotOfRow);
    free(present);
    free(useCounts);
    free(temporaryLine);
    free(destinationLine);
    for (Axis *axis : {&axisX, &axisY})
        if (axis->owned)
        {
            free(axis->block);
            free(axis->lists);
        }
}

// Prepares for another pass over a source with the same lists. It does not clear an error: after a
// failed status it changes nothing.
void ImageResampler::restart()
{
    if (currentStatus != statusOkay)
        return;
    currentSourceRow = 0;
    currentDestinationRow = 0;
    memset(useCounts, 0, sizeof(int32_t) * (size_t)sourceHeight);
    memset(present, 0, (size_t)sourceHeight);
    for (int i = 0; i < destinationHeight; ++i)
    {
        const ContributorList &list = axisY.lists[i];
        // A row listed twice by one destination row counts twice, matching the decrement per entry
        // in getLine.
        for (int k = 0; k < list.count; ++k)
            ++useCounts[list.contributors[k].pixel];
    }
    for (int row = 0; row < sourceHeight; ++row)
        slotOfRow[row] = -1;
    for (int i = 0; i < scanBufferSlots; ++i)
    {
        free(slots[i].line);
        slots[i] = {-1, nullptr};
    }
    firstFreeSlot = 0;
    slotsInUse = 0;
}

void ImageResampler::contributorLists(ContributorList *&x, ContributorList *&y) const
{
    x = axisX.lists;
    y = axisY.lists;
}

// Reads sourceWidth samples and writes destinationWidth. The two buffers must not overlap, since
// source samples are read again for later pixels.
void ImageResampler::filterRow(float *destination, const float *source) const
{
    for (int x = 0; x < destinationWidth; ++x)
    {
        const ContributorList &list = axisX.lists[x];
        float sum = 0.0f;
        for (int k = 0; k < list.count; ++k)
            sum += source[list.contributors[k].pixel] * list.contributors[k].weight;
        destination[x] = sum;
    }
}

// Takes the next source row, from the top down, and copies or filters it at once, so the caller
// may reuse its buffer. False after the last row, after an error, or when no slot is free.
bool ImageResampler::putLine(const float *row)
{
    if (currentStatus != statusOkay || currentSourceRow >= sourceHeight)
        return false;
    // No destination row needs this one, so it is accepted without taking a slot.
    if (useCounts[currentSourceRow] == 0)
    {
        ++currentSourceRow;
        return true;
    }
    // Slots below firstFreeSlot are all taken, so the search can start there; releaseSlot lowers
    // the mark to keep this true.
    int slot = firstFreeSlot;
    while (slot < scanBufferSlots && slots[slot].row >= 0)
        ++slot;
    if (slot == scanBufferSlots)
    {
        // This status is final, so finished rows should be drawn from getLine until it returns
        // null before the next row is put in.
        currentStatus = statusScanBufferFull;
        return false;
    }
    // Lines are allocated at a slot's first use and kept for later rows; they all have the
    // intermediate width.
    if (slots[slot].line == nullptr)
    {
        slots[slot].line = static_cast<float *>(malloc(sizeof(float) * (size_t)intermediateWidth));
        if (slots[slot].line == nullptr)
        {
            currentStatus = statusOutOfMemory;
            return false;
        }
    }
    present[currentSourceRow] = 1;
    slots[slot].row = currentSourceRow;
    slotOfRow[currentSourceRow] = slot;
    firstFreeSlot = slot + 1;
    ++slotsInUse;
    if (delayX)
        memcpy(slots[slot].line, row, sizeof(float) * (size_t)sourceWidth);
    else
        filterRow(slots[slot].line, row);
    ++currentSourceRow;
    return true;
}

// Frees the slot for another row but keeps its line allocated. slotOfRow must be cleared first,
// while the slot still knows its row.
void ImageResampler::releaseSlot(int slot)
{
    slotOfRow[slots[slot].row] = -1;
    slots[slot].row = -1;
    --slotsInUse;
    if (slot < firstFreeSlot)
        firstFreeSlot = slot;
}

// Returns the next destination row, or null when more source rows are needed, all rows are done or
// an error has occurred. The pointer belongs to this object, and the next row overwrites its
// contents.
const float *ImageResampler::getLine()
{
    if (currentStatus != statusOkay || currentDestinationRow >= destinationHeight)
        return nullptr;
    const ContributorList &list = axisY.lists[currentDestinationRow];
    // Everything is checked before any use count changes, so a null here leaves the state intact
    // and the call can be repeated after another putLine.
    for (int k = 0; k < list.count; ++k)
        if (!present[list.contributors[k].pixel])
            return nullptr;
    // With x delayed, rows are summed at source width and filtered across afterwards; otherwise
    // they already have the destination width.
    float *const target = delayX ? temporaryLine : destinationLine;
    for (int k = 0; k < list.count; ++k)
    {
        const int row = list.contributors[k].pixel;
        const float weight = list.contributors[k].weight;
        const int slot = slotOfRow[row];
        const float *source = slots[slot].line;
        if (k == 0)
            for (int x = 0; x < intermediateWidth; ++x)
                target[x] = source[x] * weight;
        else
            for (int x = 0; x < intermediateWidth; ++x)
                target[x] += source[x] * weight;
        // Done after the row's samples have been added. If edge handling lists row 0 twice and
        // nothing else needs it, the count goes from 2 to 1, then to 0, and the slot is released
        // at the second entry.
        if (--useCounts[row] == 0)
        {
            present[row] = 0;
            releaseSlot(slot);
        }
    }
    if (delayX)
        filterRow(destinationLine, temporaryLine);
    // Kernels with negative lobes can overshoot the source's range. Equal or reversed limits turn
    // the clamping off.
    if (sampleLow < sampleHigh)
        for (int x = 0; x < destinationWidth; ++x)
        {
            if (destinationLine[x] < sampleLow)
                destinationLine[x] = sampleLow;
            else if (destinationLine[x] > sampleHigh)
                destinationLine[x] = sampleHigh;
        }
    ++currentDestinationRow;
    return destinationLine;
}
} // namespace qel
