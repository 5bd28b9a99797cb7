// The file and folder choices of the order's file actions, and the text window that shows a
// decoded file. The window answers them with its dialogs, the tests with a scripted fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvo::app {

// One choice as the action asks for it. Every choice carries its own filter, title and default
// extension, so nothing an action sets stays in force for the next one.
struct FileChoice {
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  // "Description|patterns|Description|patterns…", patterns separated by ";".
  std::string filter;
  std::string title;
  std::filesystem::path folder;   // where the dialog starts; empty: where it was last
  std::string name;               // the proposed file name (save)
  std::string default_extension;  // without the dot; empty: none
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen file or folder; nullopt when the user cancelled.
  virtual std::optional<std::filesystem::path> Choose(const FileChoice& choice) = 0;
};

// The information window in its text form: a caption, a label above the text and the lines.
class TextView {
 public:
  virtual ~TextView() = default;
  virtual void ShowLines(const std::string& caption, const std::string& label,
                         const std::vector<std::string>& lines) = 0;
};

}  // namespace mirvo::app
