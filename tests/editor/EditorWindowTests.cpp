// The plug-in window as a host opens it.
#include "PlimoEditor.h"
#include "PlimoProcessor.h"

#include <gtest/gtest.h>

TEST (EditorWindow, OpensAndPaints)
{
    PlimoProcessor p;
    auto editor = std::make_unique<PlimoEditor> (p);
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g (image);
    editor->paintEntireComponent (g, true);
    // Something other than the background was drawn (the logo and the name).
    const auto background = image.getPixelAt (editor->getWidth() - 2, editor->getHeight() - 2);
    bool drawn = false;
    for (int y = 0; y < editor->getHeight() && ! drawn; y += 3)
        for (int x = 0; x < editor->getWidth() && ! drawn; x += 3)
            drawn = image.getPixelAt (x, y) != background;
    EXPECT_TRUE (drawn);
}
