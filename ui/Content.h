#pragma once

#include "EditorSeams.h"
#include "Knob.h"
#include "LiveValues.h"
#include "Paint.h"
#include "ParameterWatch.h"
#include "PixelLayer.h"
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
// pills and plates) from a picture kept per scale and mode, then draws the live parts over
// it. Every fixed part is drawn, in the order of a paint of everything, either before every
// live part that touches its pixels or nowhere near one, so the two ways give the same image.
//
// One file per panel: Content.cpp (frame, paint order, edits), ContentTick.cpp (refresh),
// SourceOverview.cpp (peaks and chop markers), Header.cpp, ChopSettings.cpp, RingView.cpp,
// PadsView.cpp, DetailPanel.cpp, ExportPanel.cpp, Menus.cpp, MouseEditing.cpp, KnobBindings.cpp;
// GuardedEntries.cpp holds the JUCE overrides, which keep every exception out of the host.
class Content : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit Content (PlimoProcessor& processor);
    ~Content() override;

    //============================================================================== juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //============================================================================== frame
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

    //============================================================================== refresh and overview
    // Every 33 ms, from the window's timer: takes the engine's values at the ticks at which
    // the areas showing them may change, and repaints only the areas a new value changes.
    void tick();
    void refreshWaveform();
    float chopStart (int chop) const; // start of a chop in the overview, 0..1
    float chopEnd (int chop) const;   // its end, 0..1
    // The overview of a source: 700 peak columns over the span its first chopCount chops
    // cover, and each of those chops' start within the span; both empty under 700 samples.
    static void computeOverview (const juce::AudioBuffer<float>& audio, int total, const ChopView& chops, int chopCount,
                                 std::vector<float>& peaks, std::vector<float>& markers);

    // Where one published value shows (design units, with the rims the painters' strokes
    // and glows reach): the needle at a phase, a ring segment with its LED, the overview's
    // bars of one chop (empty without an overview).
    static juce::Rectangle<int> needleArea (float phase);
    static juce::Rectangle<int> segmentArea (int step, int numSteps);
    juce::Rectangle<int> overviewChopArea (int chop) const;
    // The live texts (and the buttons with them) a repaint must take in whole if it touches
    // them: of the ring page for a step count, and the overview's marker labels.
    static void ringTextAreas (int numSteps, std::vector<juce::Rectangle<int>>& areas);
    void overviewTextAreas (std::vector<juce::Rectangle<int>>& areas) const;
    // The chop the overview lights: the playing step's chop, or the pad started last; -1 none.
    static int soundingChop (const pl::Model& model, const LiveValues& values);

    //============================================================================== header
    void paintHeader (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    void paintGearIcon (juce::Graphics& g, float cx, float cy);
    int currentPresetIndex() const;
    void stepPresetBy (int delta);
    void undoLast();

    //============================================================================== left panel
    void paintChopSettings (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    void chooseAudioFile();
    void onAudioFileChosen (const juce::FileChooser& chooser);

    //============================================================================== centre: ring or pads
    void paintDrumView (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    int stepAtPoint (juce::Point<float> p) const;
    void paintPadsView (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);

    //============================================================================== right and bottom panels
    void paintDetail (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);
    void paintExport (juce::Graphics& g, const pl::Model& model, Layer layer = Layer::all);

    //============================================================================== menus
    void showMenu (juce::PopupMenu& menu, juce::Rectangle<float> anchor, std::function<void (int)> result);
    juce::PopupMenu buildMainMenu();
    juce::PopupMenu buildKeyMenu();
    juce::PopupMenu buildStyleMenu();
    juce::PopupMenu buildPresetMenu();
    juce::PopupMenu buildStepMenu (int step);
    void showMainMenu (juce::Rectangle<float> anchor);
    void showKeyMenu (juce::Rectangle<float> anchor);
    void showStyleMenu (juce::Rectangle<float> anchor);
    void showPresetMenu (juce::Rectangle<float> anchor);
    void onMainMenuResult (int id);
    void onKeyMenuResult (int id);
    void onStyleMenuResult (int id);
    void onPresetMenuResult (int id);
    void onStepMenuResult (int step, int id);
    static void generateAllVariations (pl::Model& model, float density);

    //============================================================================== knobs
    void makeParamKnob (const char* parameterId, const juce::String& label, juce::Colour colour, int diameter, int cx,
                        int top);
    void makeStepKnob (const juce::String& label, int cx, int top, std::function<float (const pl::Step&)> get,
                       std::function<void (pl::Step&, float)> set, std::function<juce::String (const pl::Step&)> text,
                       float defaultValue);

    //============================================================================== members
    PlimoProcessor& processor;
    std::vector<HitZone> hitZones;  // registered by the last paint that drew every panel
    bool collectingZones = true;    // the paint under way draws every panel
    juce::Point<int> mouseDownPos;  // last press
    int dragStep = -1;              // ring step pressed with the left button, -1 none
    bool dragging = false;          // the press has moved more than 5 units
    int dragTile = 0;               // export tile pressed: 0 none, 1 WAV, 2 MIDI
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
    int lastGeneration = -1; // snapshot generation at the last full refresh
    int tickCount = 0;
    bool lastCaptured = false; // loopCaptured at the last full refresh
    // The engine's values as every paint draws them: taken by the refresh, or by each paint
    // until the first refresh has run.
    LiveValues published;
    bool publishedFromTick = false;
    juce::Image logo;
    std::vector<std::unique_ptr<Knob>> knobs; // the eight parameter knobs, then the four step knobs
    Knob* mixKnob = nullptr;
    // One per parameter knob, in knob order: host automation moves the knob too.
    std::vector<std::unique_ptr<ParameterWatch>> parameterWatches;
    std::unique_ptr<juce::FileChooser> fileChooser;
    EditorSeams seams;

    // The model as the current paint (or mouse gesture) sees it; refreshed from the
    // processor at the start of each.
    pl::Model shown;

    static constexpr int designWidth = 1440, designHeight = 900;
    // Where the live parts of the header and of the four panels lie: the header strip, left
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
    // What the JUCE overrides above run, each behind the guard (GuardedEntries.cpp).
    void paintPanel (juce::Graphics& g);
    void onMouseDown (const juce::MouseEvent& e);
    void onMouseDrag (const juce::MouseEvent& e);
    void onMouseUp (const juce::MouseEvent& e);
    void onMouseDoubleClick (const juce::MouseEvent& e);
    void onMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    bool wantsFiles (const juce::StringArray& files);
    void onFilesDropped (const juce::StringArray& files);
    // After a pointer event that failed: no tile or step stays pressed, so the rest of the
    // gesture does nothing.
    void endGesture() noexcept;

    // Grows each area to take in whole the live texts and knobs it touches (the ring's when
    // ringSteps is not negative).
    void takeInWhole (std::vector<juce::Rectangle<int>>& areas, int ringSteps) const;
    static void mergeOverlapping (std::vector<juce::Rectangle<int>>& areas);

    void makeStepKnobs();
    // Labels, colours, sizes and places a knob of either kind and makes it a child.
    void addKnob (std::unique_ptr<Knob> knob, const juce::String& label, juce::Colour colour, int diameter, int cx,
                  int top);
    // The panel as a whole (background, panel frames and every painter) in one layer.
    void paintLayer (juce::Graphics& g, const pl::Model& model, Layer layer);
    void paintBackground (juce::Graphics& g);
    static void paintBackgroundInto (juce::Graphics& g);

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

    juce::Image background; // the background at backgroundScale
    float backgroundScale = 0.0f;
    juce::Image fixedLogo; // the logo the fixed layer shows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace plui
