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

// An item picture of the demo supplier: a soft gradient in its group's icon colour with a shape
// whose kind, place and size follow the item's seed, drawn at any size; JPEG at quality 85.
std::string DrawItemPicture(uint32_t colour, uint64_t seed, int width, int height);

}  // namespace mirvo::mirvoctl
