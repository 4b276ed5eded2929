// Rescales one channel of an image, held as rows of floats, with a separable filter chosen by
// name. Rows stream through: source rows go in top to bottom, and each destination row comes out
// as soon as the source rows it needs are in; a source row is kept only while a destination row
// still needs it. Plain C++ on C memory functions, no other dependencies.
#pragma once

#include <stdint.h>

namespace qel
{
class ImageResampler
{
public:
    enum BoundaryOperation
    {
        boundaryWrap = 0,
        boundaryReflect = 1,
        boundaryClamp = 2
    };
    enum Status
    {
        statusOkay = 0,
        statusOutOfMemory = 1,
        statusBadFilterName = 2,
        statusScanBufferFull = 3
    };

    struct Contributor
    {
        float weight;
        uint16_t pixel;
    };
    // The contributors of one destination pixel.
    struct ContributorList
    {
        uint16_t count;
        Contributor *contributors;
    };

    // Rows held at once, at most.
    static constexpr int scanBufferSlots = 16384;

    // A null filter name means "lanczos4". Lists given here (one entry per destination pixel, from
    // contributorLists of a resampler of the same geometry) stay with their owner.
    ImageResampler(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                   BoundaryOperation boundary, float sampleLow, float sampleHigh,
                   const char *filterName, ContributorList *givenListX = nullptr,
                   ContributorList *givenListY = nullptr, float filterScaleX = 1.0f,
                   float filterScaleY = 1.0f, float sourceOffsetX = 0.0f,
                   float sourceOffsetY = 0.0f);
    ~ImageResampler();
    ImageResampler(const ImageResampler &) = delete;
    ImageResampler &operator=(const ImageResampler &) = delete;

    Status status() const { return currentStatus; }
    // One source row of source-width values; true when taken (or not needed), false once every
    // row is in or after a failure.
    bool putLine(const float *row);
    // The next destination row (valid until the next call), or null when all are out or the rows
    // it needs are not all in yet.
    const float *getLine();
    // Forgets every row and starts again with the same geometry.
    void restart();
    void contributorLists(ContributorList *&x, ContributorList *&y) const;
    // Whether rows are stored unfiltered and filtered horizontally after the vertical pass.
    bool delaysX() const { return delayX; }
    // Source rows held now.
    int rowsHeld() const { return slotsInUse; }

    static int filterCount();
    static const char *filterName(int index);

private:
    struct Slot
    {
        int row;
        float *line;
    };
    void filterRow(float *destination, const float *source) const;
    void releaseSlot(int slot);

    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    BoundaryOperation boundary;
    float sampleLow, sampleHigh;
    // An axis's lists; `block` holds every contributor of a list built here, null for one given.
    struct Axis
    {
        ContributorList *lists = nullptr;
        Contributor *block = nullptr;
        bool owned = false;
    };
    Axis axisX, axisY;
    int32_t *useCounts = nullptr;
    uint8_t *present = nullptr;
    int *slotOfRow = nullptr;
    Slot *slots = nullptr;
    int firstFreeSlot = 0; // no free slot below it
    int slotsInUse = 0;
    bool delayX = false;
    int intermediateWidth = 0;
    float *temporaryLine = nullptr;
    float *destinationLine = nullptr;
    int currentSourceRow = 0, currentDestinationRow = 0;
    Status currentStatus = statusOkay;
};
} // namespace qel
