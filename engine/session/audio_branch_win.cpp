/*
 * Builds the resampling step in front of the gain transform. RendererMixLayout asks the default
 * render device for its mix rate and channels once and keeps the answer, and StreamLayout reads a
 * stream type's rate and channels. CreateMixResampler takes its input type from the stream, or
 * 32-bit float when the stream is compressed, and gives 32-bit float in the mix layout.
 */
#include "engine/session/audio_branch_win.h"

#include <audioclient.h>
#include <mfapi.h>
#include <mmdeviceapi.h>
#include <wmcodecdsp.h>

#include <mutex>

#include "engine/gain/gain_mft_win.h"

using Microsoft::WRL::ComPtr;

namespace {

// Any failure along the enumerator, endpoint and client chain gives the fallback layout.
AudioLayout AskDeviceMixLayout() {
    ComPtr<IMMDeviceEnumerator> devices;
    ComPtr<IMMDevice> device;
    ComPtr<IAudioClient> client;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&devices))) ||
        FAILED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) ||
        FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(client.GetAddressOf()))))
        return kFallbackMixLayout;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(client->GetMixFormat(&mix)) || mix == nullptr)
        return kFallbackMixLayout;
    const AudioLayout layout{mix->nSamplesPerSec, mix->nChannels};
    // GetMixFormat allocates the format; it is freed once its two fields are copied.
    CoTaskMemFree(mix);
    return layout.sampleRate != 0 && layout.channels != 0 ? layout : kFallbackMixLayout;
}

ComPtr<IMFMediaType> FloatType(const AudioLayout& layout) {
    ComPtr<IMFMediaType> type;
    if (FAILED(MFCreateMediaType(&type)))
        return nullptr;
    // Four bytes per float sample: stereo at 48000 Hz gives a block of 8 and 384000 bytes per
    // second.
    const UINT32 blockAlign = layout.channels * 4;
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float);
    type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, layout.channels);
    type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, layout.sampleRate);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 32);
    type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, blockAlign);
    type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, blockAlign * layout.sampleRate);
    type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    return type;
}

// What the resampler receives: an uncompressed stream as it is, a compressed one as the
// decoder in front of it delivers it.
ComPtr<IMFMediaType> ResamplerInput(IMFMediaType* streamType) {
    // A type that CheckAudioType recognises as an uncompressed sample kind is passed on unchanged.
    if (CheckAudioType(streamType) != kSampleKindNone)
        return streamType;
    const AudioLayout layout = StreamLayout(streamType);
    // Without a known rate and channel count no input type can be described, so no resampler is
    // made.
    if (layout.sampleRate == 0 || layout.channels == 0)
        return nullptr;
    return FloatType(layout);
}

} // namespace

AudioLayout RendererMixLayout() {
    static std::once_flag asked;
    static AudioLayout layout = kFallbackMixLayout;
    // call_once runs the device query once even when callers race, and a fallback result is kept
    // as well.
    std::call_once(asked, [] { layout = AskDeviceMixLayout(); });
    return layout;
}

AudioLayout StreamLayout(IMFMediaType* type) {
    AudioLayout layout;
    if (type) {
        type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &layout.sampleRate);
        type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &layout.channels);
    }
    return layout;
}

ComPtr<IMFTransform> CreateMixResampler(IMFMediaType* streamType, const AudioLayout& mix) {
    ComPtr<IMFMediaType> input = ResamplerInput(streamType);
    ComPtr<IMFMediaType> output = FloatType(mix);
    ComPtr<IMFTransform> resampler;
    if (!input || !output ||
        FAILED(CoCreateInstance(CLSID_CResamplerMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&resampler))))
        return nullptr;
    // If either type is refused, the result is null and the caller leaves the resampler out.
    if (FAILED(resampler->SetInputType(0, input.Get(), 0)) || FAILED(resampler->SetOutputType(0, output.Get(), 0)))
        return nullptr;
    return resampler;
}
