// Our stand-in for the few AAX plug-in interface definitions the AAX wrapper needs: result codes,
// four-character identifiers, plug-in categories, stem formats, the ids of the create functions a
// plug-in registers and the kinds of native view a host's container may hold.
#pragma once

#include <stdint.h>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;     // a four-character code, first character in the high byte
typedef const char *AAX_CParamID; // a parameter's identifier text
typedef double AAX_CSampleRate;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
constexpr AAX_Result AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008;

constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d)
{
    return (AAX_CTypeID)(uint8_t)a << 24 | (AAX_CTypeID)(uint8_t)b << 16 |
           (AAX_CTypeID)(uint8_t)c << 8 | (AAX_CTypeID)(uint8_t)d;
}

// The revision ACFGetSDKVersion reports for this stand-in.
constexpr uint64_t AAX_SDK_CURRENT_REVISION = 0x02000000;

enum AAX_EPlugInCategory : uint32_t
{
    AAX_ePlugInCategory_SWGenerators = 0x800,
    AAX_EPlugInCategory_Effect = 0x2000,
};

// A stem format carries its channel count in its low 12 bits.
enum AAX_EStemFormat : uint32_t
{
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono = (0u << 16) | 1u,
    AAX_eStemFormat_Stereo = (1u << 16) | 2u,
};

constexpr int AAX_STEM_FORMAT_CHANNEL_COUNT(uint32_t format)
{
    return (int)(format & 0xFFFu);
}

// The ids under which a plug-in registers its create functions with an effect descriptor.
enum AAX_CProcPtrID : uint32_t
{
    kAAX_ProcPtrID_Create_EffectParameters = 1,
    kAAX_ProcPtrID_Create_EffectGUI = 2,
};

// What a host's view container holds. The X11 window exists only on this platform: its native
// pointer carries the window's id.
enum AAX_EViewContainer_Type : int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
    AAX_eViewContainer_Type_X11Window = 4,
};

struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};
