#pragma once

// GStreamer's WAV reader takes the wrong number of samples per block for Microsoft ADPCM (the
// 4-bit samples counted as bytes' pairs), so it times mono sound at twice its speed: the sound
// seems to last half as long, and its decoder cuts what lies past that. The times that pass the
// reader's output are put right by the ratio of the true rate of bytes to the one it uses.
#include <gst/gst.h>

namespace ferrule {

// Watches a wavparse element that was just made and corrects the times of its output where its
// stream is Microsoft ADPCM timed wrongly.
void CorrectAdpcmTiming(GstElement* wavparse);

// Samples per block of Microsoft ADPCM: two header samples and two per byte of each channel's
// share after its 7-byte header; 0 for a block too small for its headers.
int AdpcmSamplesPerBlock(int blockAlign, int channels);

}  // namespace ferrule
