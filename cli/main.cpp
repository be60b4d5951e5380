// velmo: resilience stress tests of water distribution networks from a terminal.
#include "cli/app.h"

int main(int argc, char** argv) { return velmo::cli::runVelmo(argc, argv); }
