// Plug-in state: the parameter tree and the model as one "PLIMOSTATE" tree, stored as
// XML text in JUCE's binary block.
//
// The stored block comes from the host's project file, so everything in it is treated
// as untrusted input: it is size- and shape-checked before JUCE's XML parser sees it,
// parameter values are kept inside their ranges, step values that would poison the
// audio are replaced, and a stored file path is only opened when it is a well-formed
// absolute path of this platform.
#include "PlimoProcessor.h"
#include "StepCodec.h"

#include <cmath>
#include <cstring>

namespace
{
const juce::Identifier stateType ("PLIMOSTATE");
const juce::Identifier modelType ("PLIMO");

// Our own state is a few kilobytes. Anything much larger is not ours, and JUCE's XML
// parser gets very slow on long attributes, so such blocks are refused unread.
constexpr int maxStateBytes = 1 << 20;

// JUCE's XML parser and ValueTree::fromXml recurse once per nesting level. Every element
// starts at a '<' taken from the text itself (nothing is expanded from a DTD, which is
// refused), so a cap on '<' bounds the recursion depth. Our state uses about fifteen.
constexpr int maxTagOpeners = 256;

// Each entity reference (JUCE writes one for every non-ASCII character, quote, '&', '<'
// and '>') makes JUCE's parser append to the growing attribute string, which costs a scan
// and often a copy of it: entities times text length bounds the work. Our state of a
// few kilobytes may hold tens of thousands of entities, a 1 MiB text a few hundred.
constexpr int64_t entityWorkBudget = (int64_t) 1 << 28;

const char* const bankKeys[4] = { "v0", "v1", "v2", "v3" };

//==============================================================================
// Cheap checks on the raw block, before anything is parsed. Rejects what
// getXmlFromBinary would reject anyway, plus blocks that would make the parser slow,
// recurse deeply or expand DTD entities.
bool isAcceptableStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
        return false;

    const auto declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared <= 0)
        return false;

    // The text ends at the declared length, the end of the block or the first zero byte.
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const int available = juce::jmin (sizeInBytes - 8, declared);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) available));
    const int length = zero != nullptr ? (int) (zero - text) : available;

    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    int openers = 0;
    int64_t entities = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == '<')
        {
            if (++openers > maxTagOpeners)
                return false;

            if (i + 2 < length && text[i + 1] == '!' && (text[i + 2] == 'D' || text[i + 2] == 'd'))
                return false; // a DTD: entity definitions are not part of our format
        }
        else if (text[i] == '&')
        {
            ++entities;
        }
    }
    return entities * length <= entityWorkBudget;
}

//==============================================================================
int readInt (const juce::ValueTree& tree, const char* key, int fallback, int lo, int hi)
{
    return juce::jlimit (lo, hi, (int) tree.getProperty (key, fallback));
}

bool readBool (const juce::ValueTree& tree, const char* key, bool fallback)
{
    return (bool) tree.getProperty (key, fallback);
}

// A stored step text may hold "nan" or "inf" (or values from a damaged file); those
// would turn every later sample of a voice or filter into NaN, so they fall back to the
// step defaults, and pan stays within the range the renderers rely on.
void sanitiseBank (pl::Bank& bank) noexcept
{
    for (auto& step : bank)
    {
        if (! std::isfinite (step.pitch))
            step.pitch = 0.0f;
        if (! std::isfinite (step.filter))
            step.filter = 1.0f;
        if (! std::isfinite (step.volume))
            step.volume = 0.0f;
        if (! std::isfinite (step.pan))
            step.pan = 0.0f;
        step.pan = juce::jlimit (-1.0f, 1.0f, step.pan);
    }
}

//==============================================================================
// True when path is an absolute path that this platform's juce::File accepts as it is:
// juce::File asserts on anything else, and a foreign path (a Windows path restored on
// another system, a relative path from a hand-edited state) names no file here anyway.
bool isWellFormedAbsolutePath (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    auto p = path.getCharPointer();
    int length = 0;

   #if JUCE_WINDOWS
    constexpr int maxLength = 32767;
    auto isSeparator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    const auto c0 = p[0], c1 = c0 != 0 ? p[1] : 0, c2 = c1 != 0 ? p[2] : 0;
    const bool driveAbsolute = ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z')) && c1 == ':' && isSeparator (c2);
    const bool unc = isSeparator (c0) && isSeparator (c1) && c2 != 0 && ! isSeparator (c2);
    if (! driveAbsolute && ! unc)
        return false;

    p += driveAbsolute ? 3 : 2;
    length = driveAbsolute ? 3 : 2;
    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (++length > maxLength || c < 32 || juce::CharPointer_ASCII ("<>:\"|?*").indexOf (c) >= 0)
            return false;
    }
    return true;
   #else
    constexpr int maxLength = 4096;
    // "~" forms count as absolute for juce::File but would look up user accounts.
    if (*p != '/')
        return false;

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
        if (++length > maxLength)
            return false;
    return true;
   #endif
}

// The stored parameter tree as JUCE's parameter state should see it: the first "PARAM" of
// each of our ids, in stored order, nothing else (JUCE would keep unknown children and
// duplicates in its state and save them again). A value that is not a finite number is
// dropped, so the parameter takes its default; the others are held within the range.
juce::ValueTree cleanParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& stored)
{
    const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value");
    juce::ValueTree clean (stored.getType());
    juce::StringArray taken;

    for (const auto& child : stored)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idKey).toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || taken.contains (id))
            continue;
        taken.add (id);

        juce::ValueTree param (paramType);
        param.setProperty (idKey, id, nullptr);
        if (child.hasProperty (valueKey))
        {
            const auto& storedValue = child.getProperty (valueKey);
            const double value = storedValue;
            if (std::isfinite (value))
            {
                const auto& range = parameter->getNormalisableRange();
                const double held = juce::jlimit ((double) range.start, (double) range.end, value);
                param.setProperty (valueKey, held != value ? juce::var (held) : storedValue, nullptr);
            }
        }
        clean.appendChild (param, nullptr);
    }
    return clean;
}
} // namespace

//==============================================================================
pl::Model readModelFromTree (const juce::ValueTree& tree)
{
    pl::Model m;
    if (! tree.isValid())
        return m;

    m.mode = readInt (tree, "mode", 0, 0, 1);
    m.division = readInt (tree, "div", 1, 0, 6);
    m.numSteps = readInt (tree, "steps", 16, 4, 16);

    for (int b = 0; b < 4; ++b)
        if (tree.hasProperty (bankKeys[b]))
            m.banks[(size_t) b] = bankFromText (tree.getProperty (bankKeys[b]).toString());

    m.currentBank = readInt (tree, "cur", 0, 0, 3);

    if (tree.hasProperty ("pads"))
        m.pads = bankFromText (tree.getProperty ("pads").toString());

    m.padMode = readInt (tree, "pmode", 0, 0, 2);
    m.velocity = readBool (tree, "vel", true);
    m.choke = readBool (tree, "choke", false);
    m.style = readInt (tree, "style", 0, 0, 7);
    m.seed = (int) tree.getProperty ("seed", 1);
    m.autoKey = readBool (tree, "kauto", true);
    m.keyRoot = readInt (tree, "kroot", 9, 0, 11);
    m.keyMinor = readBool (tree, "kmin", true);
    m.tune = readBool (tree, "tune", true);
    m.live = readBool (tree, "live", true);
    m.freeze = readBool (tree, "freeze", false);
    m.filePath = tree.getProperty ("file", juce::String()).toString();
    m.presetName = tree.getProperty ("preset", "Init").toString();
    m.selectedStep = readInt (tree, "sel", 0, 0, 15);
    m.selectedPad = readInt (tree, "selp", 0, 0, 15);

    for (auto& bank : m.banks)
        sanitiseBank (bank);
    sanitiseBank (m.pads);

    return m;
}

//==============================================================================
void PlimoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts save from threads of their own while the message thread may be editing the
    // model, so the model is taken from the current snapshot, which never changes.
    pl::Model m;
    {
        const int slot = claimSnapshotSlot();
        if (const Snapshot* snapshot = acquireSnapshot (slot))
            m = snapshot->model;
        freeSnapshotSlot (slot);
    }

    juce::ValueTree root (stateType);
    root.appendChild (parameters.copyState(), nullptr);

    juce::ValueTree tree (modelType);
    tree.setProperty ("mode", (int) m.mode, nullptr);
    tree.setProperty ("div", (int) m.division, nullptr);
    tree.setProperty ("steps", (int) m.numSteps, nullptr);
    for (int b = 0; b < 4; ++b)
        tree.setProperty (bankKeys[b], bankToText (m.banks[(size_t) b].data()), nullptr);
    tree.setProperty ("cur", (int) m.currentBank, nullptr);
    tree.setProperty ("pads", bankToText (m.pads.data()), nullptr);
    tree.setProperty ("pmode", (int) m.padMode, nullptr);
    tree.setProperty ("vel", m.velocity, nullptr);
    tree.setProperty ("choke", m.choke, nullptr);
    tree.setProperty ("style", (int) m.style, nullptr);
    tree.setProperty ("seed", (int) m.seed, nullptr);
    tree.setProperty ("kauto", m.autoKey, nullptr);
    tree.setProperty ("kroot", (int) m.keyRoot, nullptr);
    tree.setProperty ("kmin", m.keyMinor, nullptr);
    tree.setProperty ("tune", m.tune, nullptr);
    tree.setProperty ("live", m.live, nullptr);
    tree.setProperty ("freeze", m.freeze, nullptr);
    tree.setProperty ("file", m.filePath, nullptr);
    tree.setProperty ("preset", m.presetName, nullptr);
    tree.setProperty ("sel", (int) m.selectedStep, nullptr);
    tree.setProperty ("selp", (int) m.selectedPad, nullptr);
    root.appendChild (tree, nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void PlimoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts restore from threads of their own; this keeps the restore in one piece
    // against the message thread's commands and prepareToPlay.
    std::lock_guard<std::recursive_mutex> lock (editLock);

    if (! isAcceptableStateBlock (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid() || ! root.hasType (stateType))
        return;

    const auto storedParameters = root.getChildWithName (parameters.state.getType());
    if (storedParameters.isValid())
        parameters.replaceState (cleanParameterTree (parameters, storedParameters));

    model = readModelFromTree (root.getChildWithName (modelType));
    undoStack.clear();

    // The stored path is input from the project file: only a well-formed absolute path
    // of this platform is turned into a juce::File. Anything else is kept in the model
    // and treated like a file that no longer exists.
    if (isWellFormedAbsolutePath (model.filePath))
    {
        const juce::File file (model.filePath);
        if (file.existsAsFile())
        {
            const pl::Model restored = model;
            loadFile (file);
            // The loader switches the source to the file; the stored source wins.
            model = restored;
            computeChops();
        }
    }

    publishSnapshot();
}
