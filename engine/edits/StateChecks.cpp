// Checks on the stored state before anything of it is used. The block comes from the
// host's project file, so it is untrusted input: it is size- and shape-checked before
// JUCE's XML parser sees it, and a stored file path is only opened when it is a
// well-formed absolute path of this platform.
#include "edits/StateChecks.h"

#include <cstring>

namespace
{
// Our own state is a few kilobytes. A text declared much larger is not ours, and JUCE's
// XML parser gets very slow on long attributes, so such blocks are refused unread.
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
} // namespace

// Cheap checks on the raw block, before anything is parsed. Refuses what JUCE's
// getXmlFromBinary would refuse, plus blocks that would make the parser slow, recurse
// deeply or expand DTD entities. Every read stays inside the block as given and inside
// the text length its header declares: a host may hand on a size larger than the real
// data (JUCE's VST3 wrapper does after a damaged private-data trailer).
juce::String readStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
        return {};

    const auto declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared <= 0 || declared > maxStateBytes)
        return {};

    // The text ends at the declared length, the end of the block or the first zero byte.
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const int available = juce::jmin (sizeInBytes - 8, declared);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) available));
    const int length = zero != nullptr ? (int) (zero - text) : available;

    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    int openers = 0;
    int64_t entities = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == '<')
        {
            if (++openers > maxTagOpeners)
                return {};

            if (i + 2 < length && text[i + 1] == '!' && (text[i + 2] == 'D' || text[i + 2] == 'd'))
                return {}; // a DTD: entity definitions are not part of our format
        }
        else if (text[i] == '&')
        {
            ++entities;
        }
    }
    if (entities * length > entityWorkBudget)
        return {};
    return juce::String::fromUTF8 (text, length);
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
