// Small queries on the network model.
#include "toolkit/network/network.h"

namespace engine {

int Network::junctionCount() const { return static_cast<int>(nodes.size() - tanks.size()); }

}  // namespace engine
