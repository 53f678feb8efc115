// What the test's JACK server connects, as a patchbay or a user sees it (jack_lsp -c): the
// host's tests of devices that go and come back check their connections with it. A look
// that failed (no answer from jack_lsp) is no graph at all, so that neither a connection
// nor its absence can be read from it.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qmtest {

// The server's ports and their connections at one moment.
struct JackGraph
{
  std::map<std::string, std::vector<std::string>> peers;  // each port's, sorted
  std::string text;  // jack_lsp's own words, for a failed test's output

  bool Has(const std::string& port) const { return peers.count(port) != 0; }
  // The ports connected to port (none for a port that is not there).
  std::vector<std::string> Peers(const std::string& port) const
  {
    const auto it = peers.find(port);
    return it == peers.end() ? std::vector<std::string>() : it->second;
  }
  bool Connects(const std::string& a, const std::string& b) const
  {
    const std::vector<std::string> p = Peers(a);
    return std::find(p.begin(), p.end(), b) != p.end();
  }
};

// The graph as jack_lsp -c lists it (a port's line, then the ports connected to it,
// indented); none when jack_lsp failed or did not answer within 30 s.
inline std::optional<JackGraph> ReadGraph()
{
  FILE* lsp = popen("timeout 30 jack_lsp -c 2>/dev/null", "r");
  if (!lsp) return std::nullopt;
  JackGraph graph;
  std::string port;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, lsp))
  {
    std::string line = buffer;
    graph.text += line;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (start == 0)
    {
      port = line;
      graph.peers[port];
    }
    else if (!port.empty())
    {
      graph.peers[port].push_back(line.substr(start));
    }
  }
  const int status = pclose(lsp);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || graph.peers.empty()) return std::nullopt;
  for (auto& [name, connected] : graph.peers) std::sort(connected.begin(), connected.end());
  return graph;
}

// Whether a look at the graph worked and shows what holds asks for.
inline bool GraphShows(const std::function<bool(const JackGraph&)>& holds)
{
  const std::optional<JackGraph> graph = ReadGraph();
  return graph && holds(*graph);
}

// The graph as jack_lsp lists it now, or why there is none: for a failed check's message.
inline std::string GraphText()
{
  const std::optional<JackGraph> graph = ReadGraph();
  return graph ? "the graph:\n" + graph->text : "jack_lsp gave no graph";
}

}  // namespace qmtest
