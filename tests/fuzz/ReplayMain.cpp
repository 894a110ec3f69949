// Deterministic driver for the state fuzz target: without arguments it runs a fixed-seed
// set of inputs covering every input mode; with arguments it replays the given files
// (a libFuzzer corpus or crash file) through the same entry point.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
void stateFuzzShutdown();

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);

    int runs = 0;
    if (argc > 1)
    {
        for (int i = 1; i < argc; ++i)
        {
            juce::MemoryBlock data;
            if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i])).loadFileAsData (data))
            {
                std::fprintf (stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (data.getData()), data.getSize());
            ++runs;
        }
    }
    else
    {
        constexpr int numModes = 10;
        juce::Random random (0x5eed1234);
        std::vector<uint8_t> bytes;
        for (; runs < 3000; ++runs)
        {
            // Mostly short inputs, some long ones; the first byte cycles through the modes.
            const int size = runs % 8 == 0 ? random.nextInt (8192) : random.nextInt (300);
            bytes.resize ((size_t) size + 1);
            bytes[0] = (uint8_t) (runs % numModes + numModes * random.nextInt (25));
            for (size_t i = 1; i < bytes.size(); ++i)
                bytes[i] = (uint8_t) random.nextInt (256);
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
        }
    }

    stateFuzzShutdown();
    std::printf ("state fuzz replay: %d inputs passed\n", runs);
    return 0;
}
