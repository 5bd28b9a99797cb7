// mirvo: the desktop ordering client.
//
//   mirvo [--folder DIR] [/DES | ORDER-FILE | SERVER]
//
// The program folder is DIR, else $MIRVO_HOME, else the executable's folder when it is writable,
// else $XDG_DATA_HOME/mirvo. The container passphrase comes from MIRVO_PASSPHRASE when set.
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "config/program_folder.h"
#include "ui/application.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  mirvo::ui::MirvoApplication application(argc, argv);

  // Qt has taken its own options (-platform …) out of the list by now.
  std::vector<std::string> arguments;
  const QStringList given = QCoreApplication::arguments();
  for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(given[i].toStdString());
  const mirvo::app::CommandLine command_line = mirvo::app::ParseCommandLine(arguments);

  const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  auto folder = mirvo::config::ProgramFolder::Locate(command_line.folder, executable.parent_path());
  if (!folder.ok()) {
    std::fprintf(stderr, "mirvo: %s\n", folder.message().c_str());
    return 1;
  }

  mirvo::app::SessionOptions options;
  options.folder = folder->Root();
  options.executable = executable;
  options.first_argument = command_line.first_argument;
  mirvo::ui::Program program(std::move(options));

  // Exceptions that escape an event handler go to the exception log and nowhere else.
  application.setExceptionHandler([&program](const std::string& message) {
    program.session().logs().ApplicationEvents1Exception(message);
  });

  if (!program.Start()) return 0;
  return QApplication::exec();
}
