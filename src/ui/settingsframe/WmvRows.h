#pragma once

namespace reelcast {

class TSettingsGrid;
class WM9EncoderDllWarper;

// The Windows Media rows: codec, format, system profile and language lists from the plug-in, and
// the rows that follow the video codec's VBR ability, the VBR mode and the system profile switch.
void ApplyWmvRows(TSettingsGrid& grid, WM9EncoderDllWarper& wmv);

// The "aformat" list for the codec the "acodec" row shows; the stored format is kept only while
// the stored codec is still that codec, else the first format is shown.
void RebuildWmvAudioFormats(TSettingsGrid& grid, WM9EncoderDllWarper& wmv);

}  // namespace reelcast
