// Names of request files on the supplier's server: fresh for every request, so that two clients
// (or two requests of one client) never meet in the server's request and answer folders.
#pragma once

#include <string>

namespace mirvo::requests {

// `RandomRequestName`: 15 upper-case letters "A"–"Z", each drawn uniformly from the system's
// cryptographic random source (order::RandomUpperLetters, which never falls back to a weaker
// one).
std::string RandomRequestName();

}  // namespace mirvo::requests
