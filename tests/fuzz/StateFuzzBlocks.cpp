// The state blocks of the fuzz target: raw bytes, lying headers, truncated or bit-flipped
// saves, trees of other types, mutated model and parameter values, odd file paths and
// oversized or deeply nested texts.
#include "StateFuzzSupport.h"
#include "edits/StepCodec.h"

namespace state_fuzz
{
namespace
{
// Lays a block out as a header int, a declared length, the text bytes and a closing zero. The
// declared length is passed in rather than measured, so a caller can make it disagree with the
// bytes that follow.
juce::MemoryBlock blockFromText (const juce::MemoryBlock& text, int declaredLength)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (declaredLength);
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    // Flushing makes the block hold exactly the bytes written before it is returned.
    out.flush();
    return block;
}

juce::MemoryBlock blockFromText (const std::string& text)
{
    // This overload declares the true length, so only the text itself is hostile, not the header.
    return blockFromText (juce::MemoryBlock (text.data(), text.size()), (int) text.size());
}

// Values that stress the readers: out of range, overflowing, non-numeric, non-finite,
// and bank texts that are long, short or full of non-numbers.
juce::String hostileValue (Input& in)
{
    static const char* const fixed[] = { "0",
                                         "1",
                                         "-1",
                                         "16",
                                         "17",
                                         "2147483647",
                                         "-2147483648",
                                         "2147483648",
                                         "99999999999999999999",
                                         "-99999999999",
                                         "abc",
                                         "",
                                         " 7x",
                                         "nan",
                                         "inf",
                                         "-inf",
                                         "1e39",
                                         "-1e39",
                                         "1e-45",
                                         "0x10",
                                         "true",
                                         "YES",
                                         "no",
                                         "\xc3\x91",
                                         "  ",
                                         ";",
                                         ",",
                                         ";;;;;;;;;;;;;;;;;;;;;;;;",
                                         ",,,,,,,,,,,," };
    // below (8) reduces a 16-bit value modulo 8, and 65536 divides evenly by 8, so each kind is
    // equally likely. Cases 0 and 1 share the fixed list, giving it a quarter of the picks. An
    // exhausted input reads as zeros, so it always yields fixed[0], "0".
    const int kind = in.below (8);
    switch (kind)
    {
        case 0:
        case 1:
            return juce::String::fromUTF8 (fixed[in.below ((int) std::size (fixed))]);
        case 2:
            return in.text (64);
        case 3:
        {
            // A bank text with hostile float fields.
            juce::String bank;
            // Each step gets integer fields spread on both sides of zero, -20..19 and -5..14, and
            // four floats taken from this list. From 1 to 24 steps are written.
            const char* floats[] = { "nan", "inf", "-inf", "1e39", "-3.4e38", "0", "1e-40", "7" };
            for (int s = 0, n = 1 + in.below (24); s < n; ++s)
            {
                bank << (s > 0 ? ";" : "") << in.below (40) - 20 << ",1,0,1,0,1," << in.below (20) - 5;
                for (int f = 0; f < 4; ++f)
                    bank << "," << floats[in.below ((int) std::size (floats))];
            }
            return bank;
        }
        case 4:
        {
            // An overlong bank text.
            const auto step = stepToText (pl::Step {});
            // From 16 to 4015 copies of a default step, each followed by a separator, including a
            // trailing one.
            return juce::String::repeatedString (step + ";", 16 + in.below (4000));
        }
        case 5:
            // An integer from -32768 to 32767 with up to four characters of junk after it, e.g.
            // "-123;x".
            return juce::String (in.below (1 << 16) - (1 << 15)) + in.text (4);
        case 6:
        {
            // Steps with too few or too many fields.
            juce::String bank;
            // From 0 to 19 steps of 0 to 13 random short fields each, so field counts are rarely
            // the expected one.
            for (int s = 0, n = in.below (20); s < n; ++s)
            {
                bank << (s > 0 ? ";" : "");
                for (int f = 0, fields = in.below (14); f < fields; ++f)
                    bank << (f > 0 ? "," : "") << in.text (6);
            }
            return bank;
        }
        default:
            // Up to eight random characters repeated up to 4999 times, giving texts of up to about
            // 40000 characters.
            return juce::String::repeatedString (in.text (8), in.below (5000));
    }
}

// Picks one of twelve stored paths. Only case 0 names the file that is actually loaded. The others
// are relative, Windows-style, network-share or tilde paths, a very long path, the test folder
// itself, a file that does not exist, a device, or random text.
juce::String hostilePath (Input& in)
{
    switch (in.below (12))
    {
        case 0:
            return world->wav.getFullPathName();
        case 1:
            return "loop.wav";
        case 2:
            return "./loop.wav";
        case 3:
            return "C:\\Users\\someone\\loop.wav";
        case 4:
            return "\\\\server\\share\\loop.wav";
        case 5:
            return "~/loop.wav";
        case 6:
            return "~nobody/loop.wav";
        case 7:
            // 3000 "d/" segments: 1 + 6000 + 5 = 6006 characters.
            return "/" + juce::String::repeatedString ("d/", 3000) + "x.wav";
        case 8:
            return world->folder.getFullPathName(); // a folder, not a file
        case 9:
            return world->folder.getChildFile ("missing.wav").getFullPathName();
        case 10:
            return "/dev/null";
        default:
            return in.text (80);
    }
}

} // namespace

// Reads world->baseState and world->baseXml, so LLVMFuzzerInitialize must have run first. Each
// tree case edits its own copy, so the base is never changed between inputs. The mode byte is
// taken modulo 10, which matches the ten modes the replay driver cycles through.
juce::MemoryBlock buildBlock (Input& in)
{
    const int mode = in.byte() % 10;
    const auto& base = world->baseState;

    switch (mode)
    {
        case 0: // raw bytes
            // Everything after the mode byte, unchanged; a one-byte input gives an empty block.
            return juce::MemoryBlock (in.data + in.pos, in.size - in.pos);

        case 1: // a header whose length may lie, then raw text
        {
            // Four input bytes make a little-endian length, e.g. 10 00 00 80 gives 0x80000010,
            // which becomes negative as an int. Missing bytes read as zero.
            const int declared = (int) ((uint32_t) in.byte() | (uint32_t) in.byte() << 8 | (uint32_t) in.byte() << 16
                                        | (uint32_t) in.byte() << 24);
            return blockFromText (juce::MemoryBlock (in.data + in.pos, in.size - in.pos), declared);
        }

        case 2: // a save cut short, or with a lying length
        {
            // A prefix of the base save, from empty up to its full length.
            juce::MemoryBlock block (base.getData(), (size_t) in.below ((int) base.getSize() + 1));
            // The length slot at offset 4 is only overwritten when the prefix reaches it. The new
            // value is 0..65535 shifted left by 0..15 bits, e.g. 3 << 12 = 12288, copied in the
            // machine's byte order.
            if (block.getSize() >= 8 && in.byte() % 2 == 0)
            {
                const auto length = (uint32_t) in.below (1 << 16) << in.below (16);
                std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
            }
            return block;
        }

        case 3: // a save with flipped bytes
        {
            // 1 + byte % 255 lies in 1..255, so each XOR changes its byte. Flipping stops early
            // once the input runs out.
            juce::MemoryBlock block (base);
            for (int flips = 1 + in.below (16); flips > 0 && ! in.empty(); --flips)
                block[(size_t) in.below ((int) block.getSize())] ^= (char) (1 + in.byte() % 255);
            return block;
        }

        case 4: // valid XML of other shapes
        {
            // root is only used to lend its first two children, the parameter and model elements
            // of the save. The names include exact tags, a lowercase variant and an unrelated one,
            // so the reader's tag checks are exercised.
            juce::XmlElement root (*world->baseXml);
            static const char* const names[] = { "PLIMOSTATE", "PLIMOPARAMS", "PLIMO", "PARAM", "plimostate", "X" };
            juce::XmlElement other (names[in.below ((int) std::size (names))]);
            for (int c = 0, n = in.below (5); c < n; ++c)
            {
                const int which = in.below (4);
                // Choices 0 and 1 copy a real child; choices 2 and 3 add a made-up child carrying
                // one hostile attribute.
                if (which < 2 && root.getChildElement (which) != nullptr)
                    other.addChildElement (new juce::XmlElement (*root.getChildElement (which)));
                else
                    other.createNewChildElement (names[in.below ((int) std::size (names))])
                        ->setAttribute (modelKeys[in.below (24)], hostileValue (in));
            }
            return blockFromXml (other);
        }

        case 5: // hostile model values
        {
            juce::XmlElement root (*world->baseXml);
            auto* model = modelElement (root);
            // Between 1 and 8 model attributes get hostile values; a key may be picked twice, and
            // the later value wins.
            for (int k = 0, n = 1 + in.below (8); k < n && ! in.empty(); ++k)
                model->setAttribute (modelKeys[in.below (24)], hostileValue (in));
            return blockFromXml (root);
        }

        case 6: // missing children and attributes
        {
            juce::XmlElement root (*world->baseXml);
            // Bit 0 drops the parameter element and bit 1 drops the model element. The later steps
            // look each child up again and skip it if it has gone.
            const int what = in.byte();
            if ((what & 1) != 0)
                root.removeChildElement (root.getChildByName ("PLIMOPARAMS"), true);
            if ((what & 2) != 0)
                root.removeChildElement (root.getChildByName ("PLIMO"), true);
            // Up to 24 removals by random key; repeats mean fewer distinct attributes may go.
            if (auto* model = modelElement (root))
                for (int k = 0, n = in.below (25); k < n; ++k)
                    model->removeAttribute (modelKeys[in.below (24)]);
            if (auto* params = root.getChildByName ("PLIMOPARAMS"))
                for (int k = 0, n = in.below (9); k < n; ++k)
                    if (auto* param = params->getChildElement (in.below (params->getNumChildElements())))
                        param->removeAttribute (in.byte() % 2 == 0 ? "value" : "id");
            return blockFromXml (root);
        }

        case 7: // hostile parameter values
        {
            juce::XmlElement root (*world->baseXml);
            auto* params = root.getChildByName ("PLIMOPARAMS");
            // One edit in eight hits a parameter's id instead of its value.
            for (int k = 0, n = 1 + in.below (8); k < n && ! in.empty(); ++k)
                if (auto* param = params->getChildElement (in.below (params->getNumChildElements())))
                    param->setAttribute (in.byte() % 8 == 0 ? "id" : "value", hostileValue (in));
            return blockFromXml (root);
        }

        case 8: // stored file paths
        {
            juce::XmlElement root (*world->baseXml);
            auto* model = modelElement (root);
            // This restores a file path, which the base state has cleared, and pairs it with a
            // live flag of 0 or 1, a div from -1 to 7 and steps from 0 to 19. checkModel accepts
            // only div 0..6 and steps 4..16, so some values must be clamped.
            model->setAttribute ("file", hostilePath (in));
            model->setAttribute ("live", in.byte() % 2);
            model->setAttribute ("div", in.below (9) - 1);
            model->setAttribute ("steps", in.below (20));
            return blockFromXml (root);
        }

        default: // sizes and shapes that stress the XML reader
        {
            switch (in.below (6))
            {
                case 0:
                {
                    juce::XmlElement root (*world->baseXml);
                    // A preset name of 1048576 to 1052671 characters, so the saved block is always
                    // larger than 1 << 20 bytes.
                    modelElement (root)->setAttribute ("preset",
                                                       juce::String::repeatedString ("p", (1 << 20) + in.below (4096)));
                    return blockFromXml (root);
                }
                case 1:
                {
                    // Up to 99999 nested elements that are never closed, so the text is both deep
                    // and malformed.
                    std::string nested = "<PLIMOSTATE>";
                    for (int i = 0, n = in.below (100000); i < n; ++i)
                        nested += "<a>";
                    return blockFromText (nested);
                }
                case 2:
                {
                    // Up to 199999 escaped characters inside one attribute, each four bytes in the
                    // text.
                    std::string text = "<PLIMOSTATE><PLIMO preset=\"";
                    for (int i = 0, n = in.below (200000); i < n; ++i)
                        text += "&lt;";
                    return blockFromText (text + "\"/></PLIMOSTATE>");
                }
                case 3:
                    // A DOCTYPE that declares an entity from up to 40 random characters and uses
                    // it twice. Quote or angle characters in the text can break the declaration.
                    return blockFromText ("<!DOCTYPE PLIMOSTATE [<!ENTITY e \"" + in.text (40).toStdString()
                                          + "\">]><PLIMOSTATE><PLIMO preset=\"&e;&e;\"/></PLIMOSTATE>");
                case 4:
                {
                    // Exactly at and just past the size limit.
                    juce::MemoryBlock block (base);
                    // setSize with zero fill gives 1048575, 1048576 or 1048577 bytes. Any bytes
                    // beyond the base save are zeros.
                    block.setSize ((size_t) (1 << 20) + (size_t) in.below (3) - 1, true);
                    return block;
                }
                default:
                {
                    juce::XmlElement root (*world->baseXml);
                    auto* model = modelElement (root);
                    // modelKeys[3..6] are v0 to v3, the bank texts. Each gets two hostile values
                    // glued together, e.g. an overlong bank followed by "nan".
                    for (int i = 0; i < 4; ++i)
                        model->setAttribute (modelKeys[3 + i], hostileValue (in) + hostileValue (in));
                    return blockFromXml (root);
                }
            }
        }
    }
}
} // namespace state_fuzz
