/*
 * Builds pattern banks whose steps play the chops in order, and compares two models over each of
 * their members.
 */
#include "model/Model.h"

namespace pl
{
void clearBank (Bank& bank) noexcept
{
    for (auto& step : bank)
        step = Step {};
}

Bank makeDefaultBank() noexcept
{
    Bank bank;
    clearBank (bank);
    // Step i plays chop i, so an untouched bank plays the source's chops 0 to 15 in order.
    for (int i = 0; i < maxSteps; ++i)
        bank[(size_t) i].chop = i;
    return bank;
}

bool Model::operator== (const Model& o) const noexcept
{
    // The selection and preset name count too, so two models that differ only in the selected step
    // are unequal.
    return mode == o.mode && division == o.division && numSteps == o.numSteps && banks == o.banks
           && currentBank == o.currentBank && pads == o.pads && padMode == o.padMode && velocity == o.velocity
           && choke == o.choke && style == o.style && seed == o.seed && autoKey == o.autoKey && keyRoot == o.keyRoot
           && keyMinor == o.keyMinor && tune == o.tune && live == o.live && freeze == o.freeze && filePath == o.filePath
           && presetName == o.presetName && selectedStep == o.selectedStep && selectedPad == o.selectedPad;
}
} // namespace pl
