// The toolkit is loaded the way the library loads it ("epanet2.dll", or the
// --toolkit override) and called through its 2.0-style functions.
#include "cli/report/map_geometry.h"

#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo::cli::report {
namespace {

// Reads a network's layout through function pointers looked up in the toolkit library at run time.
// GeometryCalls holds the pointers, bind fills them, and no toolkit call is made until all of them
// were found. readNetworkGeometry then opens the network, copies nodes and after them links into
// the caller's NetworkGeometry, closes the toolkit and unloads the library. The open network is
// state inside the library, so the reading calls work only between ENopen and ENclose.
struct GeometryCalls {
  int(VELMO_TOOLKIT_CALL* ENopen)(const char*, const char*, const char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENclose)() = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetcount)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetnodeid)(int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetnodetype)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinkid)(int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinktype)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinknodes)(int, int*, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetcoord)(int, double*, double*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetvertexcount)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetvertex)(int, int, double*, double*) = nullptr;
};

// The cast takes its type from the pointer being filled, so the signatures in GeometryCalls must
// match the library's; no compiler checks this. A missing name is added to the list and the caller
// goes on, so one message names every gap, as in "ENgetcoord, ENgetvertex".
template <typename Fn>
bool bind(LibraryHandle library, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(findSymbol(library, name));
  if (fn == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(name);
  return fn != nullptr;
}

}  // namespace

bool readNetworkGeometry(const std::string& networkFile, const std::string& reportFile,
                         NetworkGeometry& geometry, std::string& error) {
  geometry = NetworkGeometry{};
  LibraryHandle library = loadLibrary("epanet2.dll");
  if (library == nullptr) {
    error = "the toolkit library does not load";
    return false;
  }
  GeometryCalls tk;
  std::string missing;
  bind(library, "ENopen", tk.ENopen, missing);
  bind(library, "ENclose", tk.ENclose, missing);
  bind(library, "ENgetcount", tk.ENgetcount, missing);
  bind(library, "ENgetnodeid", tk.ENgetnodeid, missing);
  bind(library, "ENgetnodetype", tk.ENgetnodetype, missing);
  bind(library, "ENgetlinkid", tk.ENgetlinkid, missing);
  bind(library, "ENgetlinktype", tk.ENgetlinktype, missing);
  bind(library, "ENgetlinknodes", tk.ENgetlinknodes, missing);
  bind(library, "ENgetcoord", tk.ENgetcoord, missing);
  bind(library, "ENgetvertexcount", tk.ENgetvertexcount, missing);
  bind(library, "ENgetvertex", tk.ENgetvertex, missing);
  if (!missing.empty()) {
    error = "the toolkit lacks " + missing +
            ", which the map needs (EPANET 2.2 and later have them all)";
    freeLibrary(library);
    return false;
  }
  int code = tk.ENopen(networkFile.c_str(), reportFile.c_str(), "");
  // Toolkit codes up to 100 are warnings that still leave a usable network; only higher ones are
  // errors.
  if (code > 100) {
    error = "the toolkit cannot open " + networkFile + " (error " + std::to_string(code) + ")";
    tk.ENclose();
    freeLibrary(library);
    return false;
  }
  int nodes = 0, links = 0;
  tk.ENgetcount(kNodeCount, &nodes);
  tk.ENgetcount(kLinkCount, &links);
  char id[kToolkitIdSize + 1] = {0};
  // Toolkit indices start at 1, so toolkit node i lands at nodes[i - 1].
  for (int i = 1; i <= nodes; ++i) {
    MapNode node;
    tk.ENgetnodeid(i, id);
    node.id = id;
    tk.ENgetnodetype(i, &node.type);
    // A node without coordinates is stored all the same; dropping it would shift the indices that
    // links use.
    node.placed = tk.ENgetcoord(i, &node.x, &node.y) == 0;
    geometry.placedNodes += node.placed ? 1 : 0;
    geometry.nodes.push_back(node);
  }
  for (int i = 1; i <= links; ++i) {
    MapLink link;
    tk.ENgetlinkid(i, id);
    link.id = id;
    tk.ENgetlinktype(i, &link.type);
    int from = 0, to = 0;
    tk.ENgetlinknodes(i, &from, &to);
    // Toolkit node 5 becomes index 4. If the call sets nothing, the result is -1, which linkPlaced
    // in the map code rejects.
    link.from = from - 1;
    link.to = to - 1;
    int count = 0;
    tk.ENgetvertexcount(i, &count);
    for (int v = 1; v <= count; ++v) {
      double x = 0, y = 0;
      // An unreadable vertex is left out of both lists, so vx and vy stay equally long.
      if (tk.ENgetvertex(i, v, &x, &y) != 0) continue;
      link.vx.push_back(x);
      link.vy.push_back(y);
    }
    geometry.links.push_back(link);
  }
  tk.ENclose();
  freeLibrary(library);
  return true;
}

}  // namespace velmo::cli::report
