#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The panel's hardware look: screwed metal panels, recessed displays, LEDs, pill switches,
// tinted chips, header plates and waveform bar strips, all in design coordinates. None of
// these saves the graphics state: each leaves its last fill and font set.
namespace plui
{
// A text of the panel written in the source as UTF-8.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

inline const juce::Colour accentRed { 0xffff2d3d };    // knobs, hot-plate glow, selected markers
inline const juce::Colour accentCyan { 0xff27e1ff };   // step knobs, reverse and freeze markers
inline const juce::Colour accentCoral { 0xffff4d5a };  // header, detail and bottom panels
inline const juce::Colour accentOrange { 0xffffb02e }; // AFINAR, ESPACIO, SALIDA, step tags
inline const juce::Colour textWhite { 0xffeef0f3 };    // primary text, selected pills
inline const juce::Colour textGrey { 0xff858b96 };     // captions, section titles, knob labels
inline const juce::Colour textDim { 0xffc3c7ce };      // unselected pills and switches
inline const juce::Colour textDimRed { 0xff7a3238 };   // dimmed reds of header and bottom panels
inline const juce::Colour hotRed { 0xffff4a57 };       // top of the hot plate; selected ring segment
inline const juce::Colour hotRedEdge { 0xffff6b74 };   // outline of the hot plate
inline const juce::Colour panelOutline { 0xff30343c }; // panels; unselected ring segments
inline const juce::Colour ledOff { 0xff3a2427 };       // an unlit LED
inline const juce::Colour pillTop { 0xff2a2d33 };      // top of pills and switches; screw shade
inline const juce::Colour pillBottom { 0xff1a1c20 };   // bottom of pills and switches
inline const juce::Colour pillOutline { 0xff363a42 };  // unselected pill or switch
inline const juce::Colour plateOutline { 0xff3a3e47 }; // cold plate, idle pads

// What a painter draws: everything; only what never changes from one frame to the next (the
// fixed layer, painted once into a picture); or only what may change (the changing layer),
// drawn over that picture.
enum class Layer
{
    all,
    fixed,
    changing
};

inline bool drawsFixed (Layer layer)
{
    return layer != Layer::changing;
}
inline bool drawsChanging (Layer layer)
{
    return layer != Layer::fixed;
}

// Whether what is drawn in the area (user coordinates) can show: the clip, rectangle by
// rectangle, reaches into it. A repaint of a few small areas draws only what they touch.
bool clipMayShow (juce::Graphics& g, juce::Rectangle<float> area); // [message]

// Narrows the clip, while it lives, to the rows of an area from its left edge to the right
// edge of the panel, where every partial repaint reaches with a column of its own: the paths
// drawn meanwhile are rasterised over those rows only, and still exactly as a paint of
// everything rasterises them. [message]
class ClipToRows
{
public:
    ClipToRows (juce::Graphics& g, juce::Rectangle<float> area, float rightEdge);

private:
    juce::Graphics::ScopedSaveState state;
};

// One line of Poppins (weight 0 Regular, 1 Medium, 2 Bold) without ellipsis; tracking adds
// about that many pixels between characters. Symbols Poppins lacks fall back (kelv::drawText).
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, int weight,
               juce::Colour colour, juce::Justification justification, float tracking); // [message]

// The width drawText gives the text, with the same fallback and tracking.
float textWidth (const juce::String& text, float height, int weight, float tracking); // [message]

void drawScrew (juce::Graphics& g, float cx, float cy);                                           // [message]
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area);                                  // [message]
void drawDisplay (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);              // [message]
void drawLed (juce::Graphics& g, float cx, float cy, bool on, juce::Colour colour, float radius); // [message]
// A pill's face is the same whatever it shows: the fixed layer has it, the changing one the rest.
void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected,
               juce::Colour accent, bool withLed, float textHeight, Layer layer = Layer::all); // [message]
void drawChip (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
               juce::Colour colour);                                       // [message]
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, bool hot); // [message]

// Vertical bars for the stretch from..to (fractions of the list) of non-negative peaks,
// back to front when reversed; one path, one fill.
void drawBars (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& peaks, float from, float to,
               bool reversed, juce::Colour colour); // [message]
} // namespace plui
