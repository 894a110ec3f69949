// The entry point JUCE's plug-in clients call, compiled once per deliverable: the one
// place that knows whether this build is the standalone program, and that gives the
// processor its editor.
#include "PlimoEditor.h"
#include "processor/PlimoProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    PlimoProcessor::Options options;
    options.standalone = PLIMO_STANDALONE != 0;
    options.editorFactory = [] (PlimoProcessor& processor) -> juce::AudioProcessorEditor*
    { return new PlimoEditor (processor); };
    return new PlimoProcessor (std::move (options));
}
