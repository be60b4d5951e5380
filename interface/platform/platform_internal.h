// Between the shared part of the platform layer and the platform files.
#pragma once

namespace velmo {

// Shows the message the platform's way (no capture sink involved).
void showPlatformMessage(const char* text, const char* caption);

// True for the toolkit's file name "epanet2.dll", in any letter case.
bool isToolkitFileName(const char* fileName);

}  // namespace velmo
