// Compiled once per deliverable: what differs between the VST3 module and the
// standalone program.
#include "PlimoProcessor.h"

namespace deliverable
{
bool isStandalone() noexcept { return PLIMO_STANDALONE != 0; }
const char* productName() noexcept { return PLIMO_STANDALONE ? "PLIMO Sampler" : "PLIMO"; }
} // namespace deliverable
