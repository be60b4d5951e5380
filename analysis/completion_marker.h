// The completion marker "Complete.txt" that the run wrappers write after
// their analysis body has returned, in every case: it tells a front end
// that does not wait on the call that the call has returned.
#pragma once

namespace velmo {

// True when "Complete.txt" can be written in the results folder; otherwise
// shows one message naming it, so that the caller can refuse to start an
// analysis whose end could never be signalled. A marker left by an earlier
// run is neither emptied nor removed; a probe file created here is removed.
bool completionMarkerWritable(const char* resultsFolder);

// Writes the single byte "1" to "Complete.txt" in the results folder.
// Returns 0 on success; a marker that cannot be created or written shows one
// message naming it and returns 1.
int writeCompletionMarker(const char* resultsFolder);

}  // namespace velmo
