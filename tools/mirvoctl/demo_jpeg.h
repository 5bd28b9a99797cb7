// A small baseline JPEG writer for the demo supplier's item pictures: the pictures are drawn in
// code, and the catalogue expects JPEG files. Integer arithmetic only, so that the same pixels
// give the same bytes on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirvo::mirvoctl {

// JFIF baseline, 8-bit YCbCr without subsampling, the standard quantisation tables scaled to
// `quality` (1 … 100) and the standard Huffman tables. `rgb` holds width × height pixels of
// three bytes (red, green, blue), rows from the top. Empty when the sizes do not fit (1 …
// 65535 and the pixel count).
std::string EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality = 80);

}  // namespace mirvo::mirvoctl
