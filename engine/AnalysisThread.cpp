#include "PlimoProcessor.h"

void PlimoProcessor::run()
{
    while (! threadShouldExit())
    {
        analysisWakeup.wait (500);
    }
}

void PlimoProcessor::analysePass (int) {}
