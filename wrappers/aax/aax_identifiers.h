// The four-character identifiers under which the AAX library describes and saves the effect.
#pragma once

#include "platform/aax/AAX.h"

namespace aax_ids
{
constexpr AAX_CTypeID manufacturer = AAX_FourCC('Q', 'E', 'L', ' ');
constexpr AAX_CTypeID instrumentPlugIn = AAX_FourCC('Q', 'E', 'L', 'N');
constexpr AAX_CTypeID monoPlugIn = AAX_FourCC('Q', 'E', 'L', 'T');
constexpr AAX_CTypeID vstChunk = AAX_FourCC('V', 'S', 'T', ' ');
} // namespace aax_ids
