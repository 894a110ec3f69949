#include "PlimoProcessor.h"

PadVoice* PlimoProcessor::startVoice (const Snapshot&, const ChopView&, int, float) noexcept { return nullptr; }
void PlimoProcessor::renderVoices (int) noexcept {}
