// The popup menus: main, key, style, factory presets and the step menu of the ring.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::showMenu (juce::PopupMenu&, juce::Rectangle<float>, std::function<void (int)>) {}
juce::PopupMenu Content::buildMainMenu() { return {}; }
juce::PopupMenu Content::buildKeyMenu() { return {}; }
juce::PopupMenu Content::buildStyleMenu() { return {}; }
juce::PopupMenu Content::buildPresetMenu() { return {}; }
juce::PopupMenu Content::buildStepMenu (int) { return {}; }
void Content::showMainMenu (juce::Rectangle<float>) {}
void Content::showKeyMenu (juce::Rectangle<float>) {}
void Content::showStyleMenu (juce::Rectangle<float>) {}
void Content::showPresetMenu (juce::Rectangle<float>) {}
void Content::onMainMenuResult (int) {}
void Content::onKeyMenuResult (int) {}
void Content::onStyleMenuResult (int) {}
void Content::onPresetMenuResult (int) {}
void Content::onStepMenuResult (int, int) {}
void Content::generateAllVariations (pl::Model&, float) {}
} // namespace plui
