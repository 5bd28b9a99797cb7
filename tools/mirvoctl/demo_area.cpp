/*
 * Builds the supplier server's file area for the demo in memory and then writes it. BuildDemoArea
 * reads section FTP of the supplier's configuration and collects AreaFile entries: the sealed
 * price-list pack and the profile, each picture in two qualities, and a one-page PDF for each
 * attached file. Any bad folder or name returns an error before anything is written. WriteDemoArea
 * then writes each entry under the area atomically, with its file time and mode.
 */
#include "mirvoctl/demo_area.h"

#include <system_error>

#include "config/customer_profile.h"
#include "mirvoctl/demo_jpeg.h"
#include "tables/ini_string_list.h"
#include "text/files.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

// A folder named by the configuration, as a path inside the area: every component a plain name
// ("\" read as "/"), so that no value of the configuration reaches outside the area.
Result<fs::path> AreaFolder(const tables::TINIStringList& ftp, std::string_view key) {
  // The value is split on both "/" and "\"; empty parts are skipped, so "Pics//low/" gives
  // Pics/low. Because the loop runs while start <= size, the last part is taken too, and start
  // then passes the end.
  const std::string value = ftp.Values(key);
  fs::path folder;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find_first_of("/\\", start);
    if (end == std::string::npos) end = value.size();
    const std::string part = value.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!text::IsPlainName(part))
      return Status::Error(
          "The folder FTP " + std::string(key) +
          " of the supplier's configuration is not a folder inside the area: " + value);
    folder /= part;
  }
  // An empty value, or one made only of separators, is refused rather than read as the area's
  // root.
  if (folder.empty())
    return Status::Error("The supplier's configuration names no folder FTP " + std::string(key) +
                         ".");
  return folder;
}

// The name must pass text::IsPlainName, so that it cannot add folders of its own to the path.
Result<fs::path> FileIn(const fs::path& folder, std::string_view name, std::string_view what) {
  if (!text::IsPlainName(name))
    return Status::Error("The " + std::string(what) +
                         " is not a plain file name: " + std::string(name));
  return folder / std::string(name);
}

// The pack and the profile: what the client's price-list update reads first.
Status AddPriceList(const DemoPublication& p, const securefile::SecureFiles& files,
                    const tables::TINIStringList& ftp, std::vector<AreaFile>& out) {
  auto prices = AreaFolder(ftp, "CenikDir");
  if (!prices) return prices.status();
  auto pack_path = FileIn(*prices, p.price_list_name, "price list's name (Cenik)");
  if (!pack_path) return pack_path.status();
  auto payload = securefile::BuildPackPayload(p.data);
  if (!payload) return payload.status();
  // The pack is the payload built from every Data file, sealed by `files`. The final false marks
  // it as not made again cheaply, so WriteDemoArea flushes it on commit.
  out.push_back({*pack_path, files.Seal(*payload), p.published, 0644, false});

  auto profiles = AreaFolder(ftp, "OdbDir");
  if (!profiles) return profiles.status();
  // An ID that gives an empty safe name is refused, since it would give the file name ".dez"
  // alone.
  const std::string request_name = config::SafeFileNamePart(p.customer_id);
  if (request_name.empty())
    return Status::Error("The customer's ID gives no file name for the profile: " + p.customer_id);
  auto profile_path = FileIn(*profiles, request_name + ".dez", "profile's name");
  if (!profile_path) return profile_path.status();
  // The profile holds the customer's scrambled password: not for other local users.
  out.push_back({*profile_path, p.profile, p.published, 0600, false});
  return Status::Ok();
}

Status AddPictures(const DemoPublication& p, const tables::TINIStringList& ftp,
                   std::vector<AreaFile>& out) {
  auto low = AreaFolder(ftp, "PicIDir");
  if (!low) return low.status();
  auto high = AreaFolder(ftp, "PicCDDir");
  if (!high) return high.status();
  // Equal folders would put both qualities on the same paths, with the larger one written over the
  // smaller.
  if (*low == *high) return Status::Error("The picture folders PicIDir and PicCDDir must differ.");
  struct Quality {
    const fs::path* folder;
    int width, height;
  };
  // The entries point into `low` and `high`, which live until the function returns.
  const Quality qualities[] = {{&*low, kLowPictureWidth, kLowPictureHeight},
                               {&*high, kHighPictureWidth, kHighPictureHeight}};
  for (const PublishedPicture& picture : p.pictures) {
    for (const Quality& q : qualities) {
      auto path = FileIn(*q.folder, picture.name, "picture's name");
      if (!path) return path.status();
      // Both qualities are drawn from the picture's own colour and seed, so they show the same
      // picture at different sizes. An empty result counts as a failure to draw.
      std::string bytes = DrawItemPicture(picture.colour, picture.seed, q.width, q.height);
      if (bytes.empty()) return Status::Error("Cannot draw the picture " + picture.name);
      out.push_back({*path, std::move(bytes), p.picture_time, 0644, true});
    }
  }
  return Status::Ok();
}

std::string PdfEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += u >= 0x20 && u < 0x7F ? c : '?';
  }
  return out;
}

}  // namespace

std::string MakeDataSheet(std::string_view title) {
  const std::string content = "BT /F1 18 Tf 56 760 Td (" + PdfEscaped(title) +
                              ") Tj 0 -28 Td /F1 11 Tf (Technical data sheet) Tj ET\n";
  // The objects are numbered 1 to 5 in array order, and references such as "2 0 R" rely on that
  // order.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    // The byte offset of each object is recorded before it is appended, for its line in the
    // cross-reference table.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table has six entries, the free entry 0 and one per object. Each offset is padded to ten
  // digits, so that every entry line has the fixed length.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

Result<std::vector<AreaFile>> BuildDemoArea(const DemoPublication& publication,
                                            const securefile::SecureFiles& files) {
  tables::TINIStringList ftp;
  // Only the values of section FTP are kept. A missing key gives an empty value, which AreaFolder
  // refuses.
  tables::TINIStringList(publication.supplier).ReadSectionValues("FTP", ftp);
  std::vector<AreaFile> out;
  if (Status s = AddPriceList(publication, files, ftp, out); !s) return s;
  if (Status s = AddPictures(publication, ftp, out); !s) return s;
  for (const std::string& name : publication.attachments) {
    auto path = FileIn(std::string(kAttachmentFolder), name, "attached file's name");
    if (!path) return path.status();
    // Data sheets go into the fixed kAttachmentFolder, titled with the file name's stem, so
    // "pump.pdf" gives "pump".
    out.push_back({*path, MakeDataSheet(fs::path(name).stem().string()), publication.picture_time,
                   0644, true});
  }
  return out;
}

Status WriteDemoArea(const std::vector<AreaFile>& area_files, const fs::path& area) {
  // Entries are written in order. A failure stops the loop and leaves the earlier files in place.
  for (const AreaFile& f : area_files) {
    const fs::path path = area / f.relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return Status::Error("Cannot create the folder " + path.parent_path().string());
    fs::file_time_type time;
    // The DOS time is converted before the file is begun, so a bad time leaves no partial file.
    if (!text::FromDosDateTime(f.dos_time, time))
      return Status::Error("Bad file time for " + path.string());
    auto out = text::AtomicFile::Begin(path, f.mode);
    if (!out) return out.status();
    if (Status s = out->Write(f.bytes); !s) return s;
    if (Status s = out->SetModificationTime(time); !s) return s;
    // Only files that can be made again (pictures and data sheets) skip the flush; the pack and
    // the profile are flushed.
    const auto durability =
        f.can_be_made_again ? text::Durability::Unflushed : text::Durability::Flushed;
    if (Status s = out->Commit(durability); !s) return s;
  }
  return Status::Ok();
}

}  // namespace mirvo::mirvoctl
