// What the test's JACK server connects, as a patchbay or a user sees it (jack_lsp -c): the
// host's tests of devices that come back after a restart check their connections with it.
#pragma once

#include <cstdio>
#include <string>

namespace qmtest {

// Whether the server's graph connects port a to port b, as jack_lsp -c lists it: a line
// with a, then the ports connected to it, indented.
inline bool GraphConnects(const std::string& a, const std::string& b)
{
  FILE* lsp = popen("timeout 30 jack_lsp -c 2>/dev/null", "r");
  if (!lsp) return false;
  std::string port, line;
  bool found = false;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, lsp))
  {
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line[0] != ' ')
      port = line;
    else if (port == a && line.find_first_not_of(' ') != std::string::npos &&
             line.substr(line.find_first_not_of(' ')) == b)
      found = true;
  }
  pclose(lsp);
  return found;
}

}  // namespace qmtest
