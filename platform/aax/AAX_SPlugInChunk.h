// The record in which a plug-in hands a host one chunk of its state: a header, then fSize bytes
// of data. The host allocates AAX_kPlugInChunkHeaderSize plus the size the plug-in asked for.
#pragma once

#include "platform/aax/AAX.h"

#include <stddef.h>

struct AAX_SPlugInChunk
{
    int32_t fSize; // bytes of fData
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    unsigned char fData[1]; // the first of fSize bytes
};

constexpr size_t AAX_kPlugInChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);
