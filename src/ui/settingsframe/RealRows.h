#pragma once

namespace reelcast {

class TSettingsGrid;
class RealEncoderDllWarper;

// The RealMedia rows: audiences and audio codecs from the plug-in, the rows a preset hides and
// the rate rows that follow the video codec, the VBR switch and the VBR mode.
void ApplyRealRows(TSettingsGrid& grid, RealEncoderDllWarper& real);

// The "acodec" list: the plug-in's music or voice codecs, as "amode" says.
void RebuildRealAudioCodecs(TSettingsGrid& grid, RealEncoderDllWarper& real);

}  // namespace reelcast
