// Sound through the Windows multimedia player: sndPlaySoundA with SND_MEMORY
// alone plays an image from memory synchronously.

#include "audio/windows_output.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After <windows.h>, whose types it uses; a block of its own so that sorting
// the includes keeps the order.
#include <mmsystem.h>

namespace harmovik {

void WindowsOutput::playClip(std::span<const std::uint8_t> wavImage) {
    if (wavImage.empty())
        return;
    sndPlaySoundA(reinterpret_cast<LPCSTR>(wavImage.data()), SND_MEMORY);
}

} // namespace harmovik
