#pragma once

#include "Model.h"
#include "SoundShaping.h"

// One of the sixteen pad voices; a fixed pool, never allocated.
struct PadVoice
{
    bool active = false;
    bool held = false;
    int note = -1;
    int chop = 0;
    double rate = 1.0;
    float gain = 1.0f;
    float panLeft = 1.0f, panRight = 1.0f;
    float level = 0.0f;
    float releaseStep = 0.0f;
    int playMode = 0;
    pl::Step pad {};
    double position = 0.0;
    shaping::LowPass filterLeft, filterRight;
};
