#include "WindowScale.h"

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plui::windowscale
{
namespace
{
// The stored text is five characters; anything past the first few dozen bytes is not a
// scale this editor wrote, and a huge file must not hold the window up.
constexpr int maxBytesRead = 64;

juce::String readStart (const juce::File& file)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    char bytes[maxBytesRead] = {};
    const int n = in.read (bytes, maxBytesRead);
    return juce::String::createStringFromData (bytes, juce::jmax (0, n));
#else
    // Only a regular file (symbolic links followed) is read: a device such as /dev/zero never
    // ends and a FIFO blocks whoever opens it, here the host's message thread. The check is
    // made again on the open file, which O_NONBLOCK keeps from blocking should a FIFO have
    // taken the file's place in between.
    const auto path = file.getFullPathName();
    struct stat info;
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char bytes[maxBytesRead] = {};
    ssize_t n = -1;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        n = ::read (fd, bytes, sizeof (bytes));
    ::close (fd);
    return n > 0 ? juce::String::createStringFromData (bytes, (int) n) : juce::String();
#endif
}
} // namespace

float read (const juce::File& file)
{
    const float v = readStart (file).trim().getFloatValue();
    return v > 0.0f ? juce::jlimit (minScale, maxScale, v) : defaultScale;
}

juce::String format (float scale)
{
    return juce::String (scale, 3);
}

bool write (const juce::File& file, float scale)
{
    // The text goes into a hidden file beside the target, which takes the target's place
    // only once all of it is written: on a full disk or a failed write the old file stays.
    const auto text = format (scale).toStdString();
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.write (text.data(), text.size()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A short write leaves no error behind: the size tells.
    if (temporary.getFile().getSize() != (juce::int64) text.size())
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace plui::windowscale
