// Between the shared part of the platform layer and the platform files.
#pragma once

#include <string>

namespace velmo {

// Shows the message the platform's way (no capture sink involved).
void showPlatformMessage(const char* text, const char* caption);

// The lock file's path in `folder`, joined with `separator`; false with
// errorCode ENOENT for no folder, ENAMETOOLONG for a path that does not fit
// a path buffer.
bool lockFilePath(const char* folder, char separator, std::string& path, int& errorCode);

// True for the toolkit's file name "epanet2.dll", in any letter case.
bool isToolkitFileName(const char* fileName);

}  // namespace velmo
