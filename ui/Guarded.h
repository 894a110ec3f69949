#pragma once

namespace plui
{
// Runs what JUCE called the editor for (a pointer event, a drop, a menu choice, the file
// chooser's answer, the refresh timer, a knob's callback) and keeps every exception, a
// failed allocation above all, from unwinding into the host's event loop. True when the
// action ran to its end. A model edit (PlimoProcessor::applyEdit) either completes or
// changes nothing, so an action that fails in its edit leaves the model as it was.
// Header only: there is no Guarded.cpp.
// [message]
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
