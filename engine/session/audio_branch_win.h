#pragma once
// The pieces of the audio branch in front of the gain transform: the render device's mix format
// and, for a stream in another rate or channel count, the platform's resampler converting to it.
// The gain transform then always sees the renderer's own format, so the topology never needs a
// converter after it (which some platforms cannot insert there).
#include <windows.h>
#include <mfidl.h>
#include <mftransform.h>
#include <wrl/client.h>

#include "engine/session/audio_format.h"

// The default render device's mix rate and channel count, asked once per process; the usual
// 48 kHz stereo when the device cannot be asked.
AudioLayout RendererMixLayout();

// The rate and channel count a stream's media type declares (0 where it says nothing).
AudioLayout StreamLayout(IMFMediaType* type);

// The platform's resampler set up to take the stream (the type itself when it is already
// uncompressed, else 32-bit float at its rate and channels, as decoders deliver it) and to give
// 32-bit float in the mix layout; null when it cannot be made or refuses the formats.
Microsoft::WRL::ComPtr<IMFTransform> CreateMixResampler(IMFMediaType* streamType, const AudioLayout& mix);
