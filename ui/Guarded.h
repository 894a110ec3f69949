#pragma once

namespace plui
{
// Runs what JUCE called the editor for (a pointer event, a drop, a menu choice, the file
// chooser's answer, the refresh timer, a knob's callback) and keeps every exception, a
// failed allocation above all, from unwinding into the host's event loop. True when the
// action ran to its end. The model changes only through the processor's commands, each
// of which either completes or changes nothing, so a failed action leaves the model as it
// was. [message thread]
template <typename Action>
bool guarded (Action&& action) noexcept
{
    try
    {
        action();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace plui
