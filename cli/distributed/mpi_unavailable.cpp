// A velmo built without MPI: --mpi is refused by the command line.
#include "cli/distributed/mpi_analysis.h"

namespace velmo::distributed {

bool mpiBuilt() { return false; }

int runUnderMpi(int, char**, const std::function<int()>& front) { return front(); }

}  // namespace velmo::distributed
