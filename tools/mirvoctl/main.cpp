/*
 * Passes the arguments after the program name to RunMirvoctl and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "mirvoctl/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return mirvo::mirvoctl::RunMirvoctl(args, std::cout, std::cerr);
}
