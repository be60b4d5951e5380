// velmo under MPI: one analysis shared among the ranks of a job. Rank 0
// runs the whole command (everything that writes); every rank, rank 0
// included, simulates blocks of each magnitude's scenarios on its threads
// and sends back their records, which rank 0 commits in run order, so the
// result files are byte for byte those of a run in one process.
#pragma once

#include <functional>

namespace velmo::distributed {

// True when this velmo was built with MPI.
bool mpiBuilt();

// Runs the command under MPI: rank 0 calls `front` with the distribution
// installed and returns its exit code; the other ranks serve scenarios
// until rank 0 is done. A fault in any rank ends the job from rank 0 with
// a message and a non-zero exit.
int runUnderMpi(int argc, char** argv, const std::function<int()>& front);

}  // namespace velmo::distributed
