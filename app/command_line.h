#pragma once

#include <optional>

// The program's requests that need no window and no database:
//   freight --version              prints the version
//   freight --check-installation   finds the shared files (templates, help, pictures); exit
//                                  status 0 when they are all there, 1 naming the missing
// The exit status of such a request, nothing for an ordinary start.
std::optional<int> runCommandLineRequest(int argc, char **argv);
