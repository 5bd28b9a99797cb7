// The commands of mirvoctl, runnable in-process: exit status 0 on success, 1 with a one-line
// message on `err` on any failure (and no output file left behind).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mirvo::mirvoctl {

int RunMirvoctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mirvo::mirvoctl
