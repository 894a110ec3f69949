#pragma once

#include "EditorSeams.h"
#include "Knob.h"
#include "Paint.h"
#include "ParameterWatch.h"
#include "PixelLayer.h"
#include "ScreenValues.h"
#include "processor/PlimoProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace plui
{
// The twelve pitch classes from C in Spanish, as the key menu and the key-tuning switch name them.
inline constexpr const char* solfegeNoteNames[12] = { "Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                                      "Fa#", "Sol", "Sol#", "La",  "La#", "Si" };

// A remainder that stays in 0..n-1 for negative values too (a chop stored below zero, a
// root of -1).
inline int wrapIndex (int value, int n)
{
    n = juce::jmax (1, n);
    return ((value % n) + n) % n;
}

// Where the pads and the export tiles lie, for their painters and the pointer code alike:
// pad i left to right, then top to bottom.
inline juce::Rectangle<float> padArea (int i)
{
    return { 328.0f + 199.0f * (float) (i % 4), 140.0f + 112.0f * (float) (i / 4), 187.0f, 100.0f };
}
inline const juce::Rectangle<float> wavTileArea { 1126.0f, 740.0f, 270.0f, 44.0f };
inline const juce::Rectangle<float> midiTileArea { 1126.0f, 792.0f, 270.0f, 44.0f };

// A clickable rectangle registered while painting; a press runs the first that contains it.
struct HitZone
{
    juce::Rectangle<float> area; // half-open: left and top edges inside
    std::function<void (const juce::MouseEvent&)> onClick;
};

// The editor's single main panel. It draws the whole interface itself in a design space
// of 1440 x 900 units that the window scales; its only children are the twelve knobs.
// Each painter registers the click zones of what it draws, so a click always acts on what
// was drawn last. It reaches the engine only through the processor's commands and the
// values the processor publishes. Everything here runs on the message thread.
//
// A frame copies the fixed layer (background, panel frames, titles, captions, the faces of
// pills and plates) from a picture kept per scale and mode, then draws the changing parts over
// it. Every fixed part is drawn, in the order of a paint of everything, either before every
// changing part that touches its pixels or nowhere near one, so the two ways give the same image.
//
// The declarations below come in groups, one per source file that defines them.
class Content : public juce::Component, public juce::FileDragAndDropTarget
{
    //==== Content.cpp: construction, the frame and its paint order, click zones, the edit entry
public:
    explicit Content (PlimoProcessor& processor);
    ~Content() override;
    void resized() override;

    void addHitZone (juce::Rectangle<float> area, std::function<void (const juce::MouseEvent&)> onClick);
    // Runs the first zone of the last paint containing the point, then repaints; false when none did.
    bool dispatchHitZone (const juce::MouseEvent& e);
    // One undoable model change: the processor's edit with an undo entry, then a full repaint.
    void edit (std::function<void (pl::Model&)> change);
    // The record the detail panel and the step knobs edit: the selected pad in pads mode,
    // else the selected step of the current bank.
    static pl::Step& selectedRecord (pl::Model& model);
    static const pl::Step& selectedRecord (const pl::Model& model);
    void paintSectionTitle (juce::Graphics& g, float x, float y, const juce::String& title);
    // The panel repaints through this (the whole panel when area is empty); tests replace it.
    std::function<void (juce::Rectangle<int> area)> repaintArea;
    void repaintAll();

    PlimoProcessor& processor;
    std::vector<HitZone> hitZones; // registered by the last paint that drew every panel
    bool collectingZones = true;   // the paint under way draws every panel
    juce::Image logo;
    EditorSeams seams;

    // The model as the current paint (or mouse gesture) sees it; refreshed from the
    // processor at the start of each.
    pl::Model shown;

    static constexpr int designWidth = 1440, designHeight = 900;
    // Where the changing parts of the header and of the four panels lie: the header strip, left
    // (chop settings), centre (ring or pads), right (detail), bottom (overview and exports).
    static inline const juce::Rectangle<float> panelAreas[5] = { { 20.0f, 14.0f, 1400.0f, 62.0f },
                                                                 { 20.0f, 92.0f, 270.0f, 600.0f },
                                                                 { 306.0f, 92.0f, 828.0f, 600.0f },
                                                                 { 1150.0f, 92.0f, 270.0f, 600.0f },
                                                                 { 20.0f, 708.0f, 1400.0f, 172.0f } };

    // Off, every paint draws everything itself: tests that record each drawing call need it.
    bool cacheFixedLayer = true;
    PixelLayer fixedLayer; // for the mode the last frame showed

private:
    // What paint() runs behind the guard: the fixed layer's picture, then the changing layer.
    void paintPanel (juce::Graphics& g);
    // The panel as a whole (background, panel frames and every painter) in one layer.
    void paintLayer (juce::Graphics& g, const pl::Model& model, Layer layer);
    void paintBackground (juce::Graphics& g);
    static void paintBackgroundInto (juce::Graphics& g);

    juce::Image background; // the background at backgroundScale
    float backgroundScale = 0.0f;
    juce::Image fixedLogo; // the logo the fixed layer shows

    //==== GuardedEntries.cpp: JUCE's calls into the panel, each behind the guard
public:
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    // After a pointer event that failed: no tile or step stays pressed, so the rest of the
    // gesture does nothing.
    void endGesture() noexcept;

    //==== ContentTick.cpp: the 33 ms refresh and the areas it repaints
public:
    // Every 33 ms, from the window's timer: takes the engine's values at the ticks at which
    // the areas showing them may change, and repaints only the areas a new value changes.
    void tick();

    int lastGeneration = -1; // snapshot generation at the last full refresh
    int tickCount = 0;
    bool lastCaptured = false; // loopCaptured at the last full refresh
    // The engine's values as every paint draws them: taken by the refresh, or by each paint
    // until the first refresh has run.
    ScreenValues published;
    bool publishedFromTick = false;

private:
    // Refreshes the overview; true when its peaks, markers or chop count came out different.
    bool refreshOverviewReportingChange();
    // Asks for a repaint of each area, grown to whole texts and knobs, with the right-edge column.
    void repaintAreas (std::vector<juce::Rectangle<int>>& areas, int ringSteps);
    // Grows each area to take in whole the changing texts and knobs it touches (the ring's when
    // ringSteps is not negative).
    void takeInWhole (std::vector<juce::Rectangle<int>>& areas, int ringSteps) const;
    static void mergeOverlapping (std::vector<juce::Rectangle<int>>& areas);

    //==== SourceOverview.cpp: the source overview, its chop spans, its painting and areas
public:
    void refreshOverview();
    float chopStart (int chop) const; // start of a chop in the overview, 0..1
    float chopEnd (int chop) const;   // its end, 0..1
    // The overview of a source: 700 peak columns over the span its first count chops
    // cover, and each of those chops' start within the span; both empty under 700 samples.
    static void computeOverview (const juce::AudioBuffer<float>& audio, int total, const ChopView& chops, int count,
                                 std::vector<float>& outPeaks, std::vector<float>& outMarkers);
    // The chop the overview lights: the playing step's chop, or the pad started last; -1 none.
    static int soundingChop (const pl::Model& model, const ScreenValues& values);
    // Where the overview's bars of one chop show (empty without an overview), and its marker
    // labels, which a repaint must take in whole if it touches them.
    juce::Rectangle<int> overviewChopArea (int chop) const;
    void overviewTextAreas (std::vector<juce::Rectangle<int>>& areas) const;

    std::vector<float> peaks;       // 700 overview peaks, or none
    std::vector<float> chopMarkers; // chop starts 0..1 within the overview span
    int chopCount = 16;             // the step count at the last overview refresh
    // What the overview was last computed from: the live loop (its capture generation) or
    // the loaded file's audio, the span's length, the step count and the chops.
    struct OverviewSource
    {
        bool live = false;
        int generation = -1;
        std::weak_ptr<const juce::AudioBuffer<float>> file;
        int total = 0, count = -1;
        int32_t starts[pl::maxSteps] {}, lengths[pl::maxSteps] {};
        bool operator== (const OverviewSource& other) const;
    } overviewSource;

private:
    // The bars and markers in the bottom panel's well, or a hint without audio.
    void paintOverview (juce::Graphics& g, const pl::Model& model, juce::Rectangle<float> well) const;

    //==== Header.cpp: the header strip
public:
    void paintHeader (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    void paintGearIcon (juce::Graphics& g, float cx, float cy);
    int currentPresetIndex() const;
    void stepPresetBy (int delta);
    void undoLast();

    //==== ChopSettings.cpp: the left panel and the file chooser it opens
public:
    void paintChopSettings (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    void chooseAudioFile();
    void onAudioFileChosen (const juce::FileChooser& chooser);

    std::unique_ptr<juce::FileChooser> fileChooser;

    //==== RingView.cpp: the ring sequencer, its buttons and its geometry
public:
    void paintDrumView (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    int stepAtPoint (juce::Point<float> p) const;
    // Where one published value shows (design units, with the rims the painters' strokes
    // and glows reach): the needle at a phase, a ring segment with its LED.
    static juce::Rectangle<int> needleArea (float phase);
    static juce::Rectangle<int> segmentArea (int step, int numSteps);
    // The changing texts (and the buttons with them) of the ring page for a step count,
    // which a repaint must take in whole if it touches them.
    static void ringTextAreas (int numSteps, std::vector<juce::Rectangle<int>>& areas);

private:
    // A segment's angles, clockwise from 12 o'clock, with the gaps to its neighbours taken off.
    struct SegmentAngles
    {
        float start, end;
        float middle() const { return (start + end) / 2.0f; }
    };
    // How many bars a segment shows, and the peak that makes a full-length bar.
    struct RingBars
    {
        int count = 0;
        float peakMax = 0.0f;
    };
    void paintRingSegments (juce::Graphics& g, const pl::Model& model);
    void paintSegmentBars (juce::Graphics& g, const pl::Step& step, int numSteps, SegmentAngles angles,
                           bool highlighted, RingBars bars);
    void paintNeedle (juce::Graphics& g);
    void paintBankButtons (juce::Graphics& g, const pl::Model& model, bool fixed, bool changing);
    void paintShortcuts (juce::Graphics& g, bool fixed, bool changing);

    // The ring's segment shapes and their stroked outlines, made once per step count and
    // device scale: stroking the arcs is the dearest part of drawing a segment.
    struct RingSectors
    {
        struct Sector
        {
            juce::Path shape, thinOutline, thickOutline;
        };
        const Sector& sector (int step, int numSteps, juce::Graphics& g);

    private:
        int steps = 0;
        float pixelScale = 0.0f;
        std::array<Sector, pl::maxSteps> made;
    } sectors;

    //==== PadsView.cpp: the 4 x 4 pads and their play-mode switches
public:
    void paintPadsView (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);

    //==== DetailPanel.cpp: the right panel, the selected step or pad
public:
    void paintDetail (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);

private:
    void paintDetailTitle (juce::Graphics& g, const pl::Model& model, const pl::Step& record);
    void paintChopSelector (juce::Graphics& g, const pl::Step& record, bool fixed, bool changing);
    void paintDetailButtons (juce::Graphics& g, const pl::Step& record, bool padsMode, Layer layer);
    void paintKeySwitch (juce::Graphics& g, const pl::Model& model, Layer layer);

    //==== ExportPanel.cpp: the bottom panel's title, well and export tiles
public:
    void paintExport (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);

    //==== Menus.cpp: the popup menus, their building, showing and results
public:
    void showMenu (juce::PopupMenu& menu, juce::Rectangle<float> anchor, std::function<void (int)> result);
    juce::PopupMenu buildMainMenu();
    juce::PopupMenu buildKeyMenu();
    juce::PopupMenu buildStyleMenu();
    juce::PopupMenu buildPresetMenu();
    juce::PopupMenu buildStepMenu (int stepIndex);
    void showMainMenu (juce::Rectangle<float> anchor);
    void showKeyMenu (juce::Rectangle<float> anchor);
    void showStyleMenu (juce::Rectangle<float> anchor);
    void showPresetMenu (juce::Rectangle<float> anchor);
    void onMainMenuResult (int id);
    void onKeyMenuResult (int id);
    void onStyleMenuResult (int id);
    void onPresetMenuResult (int id);
    void onStepMenuResult (int stepIndex, int id);
    static void generateAllVariations (pl::Model& model, float density);

    //==== MouseEditing.cpp: pointer input and file drops, run by the JUCE calls above
public:
    juce::Point<int> mouseDownPos; // last press
    int dragStep = -1;             // ring step pressed with the left button, -1 none
    bool dragging = false;         // the press has moved more than 5 units
    int dragTile = 0;              // export tile pressed: 0 none, 1 WAV, 2 MIDI

private:
    void onMouseDown (const juce::MouseEvent& e);
    void onMouseDrag (const juce::MouseEvent& e);
    void onMouseUp (const juce::MouseEvent& e);
    void onMouseDoubleClick (const juce::MouseEvent& e);
    void onMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    bool wantsFiles (const juce::StringArray& files);
    void onFilesDropped (const juce::StringArray& files);

    //==== KnobBindings.cpp: the twelve knobs and what they are bound to
public:
    void makeParamKnob (const char* parameterId, const juce::String& label, juce::Colour colour, int diameter, int cx,
                        int top);
    void makeStepKnob (const juce::String& label, int cx, int top, std::function<float (const pl::Step&)> get,
                       std::function<void (pl::Step&, float)> set, std::function<juce::String (const pl::Step&)> text,
                       float defaultValue);

    std::vector<std::unique_ptr<Knob>> knobs; // the eight parameter knobs, then the four step knobs
    Knob* mixKnob = nullptr;
    // One per parameter knob, in knob order: host automation moves the knob too.
    std::vector<std::unique_ptr<ParameterWatch>> parameterWatches;

private:
    void makeStepKnobs();
    // Labels, colours, sizes and places a knob of either kind and makes it a child.
    void addKnob (std::unique_ptr<Knob> knob, const juce::String& label, juce::Colour colour, int diameter, int cx,
                  int top);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace plui
