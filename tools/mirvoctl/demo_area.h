// What the demo supplier publishes in its server's file area for the demo customer: the
// price-list pack, the customer's profile, the item pictures in two qualities and the attached
// files, in the folders its configuration names. Built whole in memory, then written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::mirvoctl {

// Picture sizes: the lower quality is the size of the program folder's own pictures.
inline constexpr int kLowPictureWidth = 96;
inline constexpr int kLowPictureHeight = 72;
inline constexpr int kHighPictureWidth = 320;
inline constexpr int kHighPictureHeight = 240;

// The attachments' folder of the area (the client asks for "Prilohy\" + file name).
inline constexpr std::string_view kAttachmentFolder = "Prilohy";

// An item picture on the server, drawn by DrawItemPicture in each quality.
struct PublishedPicture {
  std::string name;  // the same file name in both picture folders
  uint32_t colour = 0;
  uint64_t seed = 0;
};

struct DemoPublication {
  std::vector<std::string> supplier;         // the configuration: its section FTP names folders
  std::vector<securefile::PackSource> data;  // the Data files (containers) with their times
  std::string price_list_name;               // the profile's `Cenik`
  std::string customer_id;                   // the settings' `Odberatel` `ID`
  std::string profile;                       // the profile container's bytes
  uint32_t published = 0;                    // DOS date-time of the pack and the profile
  std::vector<PublishedPicture> pictures;    // every item picture the server has
  std::vector<std::string> attachments;      // names of the attached files
  uint32_t picture_time = 0;                 // DOS date-time of pictures and attached files
};

// A file of the area: its path inside the area, bytes and time.
struct AreaFile {
  std::filesystem::path relative;
  std::string bytes;
  uint32_t dos_time = 0;
  unsigned mode = 0644;
  bool can_be_made_again = false;  // pictures and attached files: not flushed one by one
};

// Every file of the publication, in memory. An error when the configuration's section FTP lacks
// CenikDir, OdbDir, PicIDir or PicCDDir, when a folder or file name is not a plain name inside
// the area, or when a picture cannot be drawn.
Result<std::vector<AreaFile>> BuildDemoArea(const DemoPublication& publication,
                                            const securefile::SecureFiles& files);

// Writes the files into `area` (folders made when missing), each replacing its old copy
// atomically and carrying its time. Other files of the area are left as they are.
Status WriteDemoArea(const std::vector<AreaFile>& area_files, const std::filesystem::path& area);

// A one-page PDF with the title line: the demo supplier's technical data sheet.
std::string MakeDataSheet(std::string_view title);

}  // namespace mirvo::mirvoctl
