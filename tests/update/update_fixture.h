// A program folder for the update's tests: settings with the customer, the supplier's lists, a
// `Data` folder, and the request channel over a scripted fake server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel/https_channel.h"
#include "config/customer_profile.h"
#include "config/passwords.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/fake_transport.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/cp1250.h"
#include "text/messages.h"
#include "update/price_list_update.h"

namespace mirvo::update::testing {

namespace fs = std::filesystem;
using mirvo::testing::FakePrompts;
using mirvo::testing::FakeReply;
using mirvo::testing::FakeTransport;
using mirvo::testing::ReadFile;
using mirvo::testing::WriteFile;

// A password as the settings and the profile keep it: scrambled, as UTF-8 text.
inline std::string Scrambled(std::string_view password) {
  // ScramblePassword yields Windows-1250 bytes; converting them to UTF-8 lets the same text go
  // into both the settings file and the profile list the fixture writes.
  return text::Cp1250ToUtf8(*config::ScramblePassword(password));
}

// Every file under a folder with its bytes: "the folder is byte for byte as it was".
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are paths relative to dir, so snapshots taken before and after an update compare by name
  // and content; folders holding no files leave no entry.
  std::map<std::string, std::string> out;
  // A missing folder gives an empty map, so it compares equal to a folder with no files.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return out;
}

// Lists only the direct entries of dir, files and subfolders alike. Sorting makes the result
// independent of the iterator's order. Unlike Snapshot, std::filesystem throws here when dir does
// not exist.
inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A sealed pack payload whose directory is written by hand, so that names the pack builder
// refuses ("../x") can be tried.
inline std::string RawPack(const securefile::SecureFiles& files,
                           const std::vector<std::pair<std::string, std::string>>& members) {
  // Each directory line is the name, the size and a third field of 0, separated by byte 0xB6 and
  // ended by CRLF. The member bytes follow in the same order, so members {"a","xyz"},{"b","q"}
  // give the bytes "xyzq".
  std::string directory, bytes;
  for (const auto& [name, content] : members) {
    directory += name + "\xB6" + std::to_string(content.size()) + "\xB6" + "0\r\n";
    bytes += content;
  }
  // The payload opens with the directory's length as four little-endian bytes: a 20-byte directory
  // gives 14 00 00 00. The directory and the member bytes follow, and the whole payload is sealed.
  std::string payload(4, '\0');
  const uint32_t d = static_cast<uint32_t>(directory.size());
  for (size_t i = 0; i < 4; ++i) payload[i] = static_cast<char>((d >> (8 * i)) & 0xFF);
  return files.Seal(payload + directory + bytes);
}

// Each test gets a fresh temporary folder holding settings with the customer's ID and scrambled
// password, two sealed Data files and an unsealed mirvo.adr: the old state that tests compare
// against.
class UpdateFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order of this list, so dir exists before
  // folder and settings take its path.
  UpdateFixture()
      : files(securefile::PassphraseFromEnvironment()),
        folder(dir.path()),
        settings(dir / "mirvo.ini") {
    // The channel takes ownership of the transport. server keeps a raw pointer so tests can script
    // replies, and that pointer is usable only while channel lives.
    auto transport = std::make_unique<FakeTransport>();
    server = transport.get();
    // The channel must exist before Configure runs, because Configure calls
    // channel->RefreshActiveServer().
    channel = std::make_unique<channel::HttpsChannel>(
        supplier, settings, files, channel::ChannelOptions{}, std::move(transport));
    Configure({});
    EXPECT_TRUE(settings.WriteString("Odberatel", "ID", "Novák 01").ok());
    EXPECT_TRUE(settings.WriteString("Odberatel", "Heslo", Scrambled("tajne")).ok());
    fs::create_directories(dir / "Data");
    WriteFile(dir / "Data" / "z.dez", files.Seal("old price list"));
    WriteFile(dir / "Data" / "stavy.dez", files.Seal("old stock"));
    WriteFile(dir / "mirvo.adr", "old profile");
  }

  // Extra lines are appended after the [Klient] lines, so they land in that section unless one of
  // them opens a new section. The channel then re-reads the supplier settings.
  void Configure(const std::vector<std::string>& klient) {
    std::vector<std::string> lines = {"[FTP]",
                                      "HTTPSServer=https://server.test/mirvo",
                                      "Jmeno=odberatel",
                                      "Heslo=tajne-heslo",
                                      "OdbDir=odberatele",
                                      "CenikDir=ceniky",
                                      "KeyRDir=pozadavky",
                                      "[Klient]",
                                      "NazevCeniku=VO.cen",
                                      "VerzeCeniku=17"};
    lines.insert(lines.end(), klient.begin(), klient.end());
    supplier.LoadFromList(tables::TINIStringList(lines));
    channel->RefreshActiveServer();
  }

  // A sealed profile (a compressed list) with the price list name, version and password.
  std::string Profile(const std::string& cenik, int version,
                      const std::string& password = "tajne") {
    // The list is saved to a temporary file and read back, so the test gets the exact container
    // bytes to serve. The file is removed so it never appears in a Snapshot of dir.
    const fs::path tmp = dir / "profile.tmp";
    EXPECT_TRUE(
        files
            .SaveListToZipSecureFile({"Cenik=" + cenik, "VerzeCeniku=" + std::to_string(version),
                                      "Heslo=" + Scrambled(password)},
                                     tmp)
            .ok());
    std::string bytes = ReadFile(tmp);
    fs::remove(tmp);
    return bytes;
  }
  // Each member is sealed on its own, and then the whole pack payload is sealed again.
  std::string GoodPack() {
    auto payload = securefile::BuildPackPayload({{"z.dez", files.Seal("new price list"), 0},
                                                 {"c.dez", files.Seal("new configuration"), 0}});
    EXPECT_TRUE(payload.ok());
    return files.Seal(*payload);
  }
  // The size header always equals the body length: a 14-byte body gives "size=14".
  static FakeReply File(const std::string& bytes) {
    return FakeReply::Answer({"status=0", "size=" + std::to_string(bytes.size())}, bytes);
  }

  UpdateParts Parts() {
    return UpdateParts{*channel, files,    folder,  supplier, settings,
                       profile,  messages, prompts, 1.0};
  }

  // Declared first, so it is created before the members that use its path and destroyed after all
  // of them.
  mirvo::testing::TempDir dir{"mirvo-update"};
  securefile::SecureFiles files;
  config::ProgramFolder folder;
  config::SettingsFile settings;
  config::SupplierConfig supplier;
  config::CustomerProfile profile;
  text::MessageCatalogue messages;
  FakePrompts prompts;
  FakeTransport* server = nullptr;
  std::unique_ptr<channel::HttpsChannel> channel;
};

}  // namespace mirvo::update::testing
