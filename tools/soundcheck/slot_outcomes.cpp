/*
 * Keeps one outcome per file the module opened and hangs each later device call on the right one.
 * A CreateSoundBuffer call belongs to the latest open. When it yields a buffer, that buffer's
 * number is mapped to the outcome's index, so later Unlock and Release calls on the buffer reach
 * that outcome even after more files are opened. Calls on buffers that were never mapped are
 * dropped.
 */
#include "slot_outcomes.h"

#include <cstring>

void SlotOutcomeTracker::FileOpened(const std::string& path, bool opened, DWORD error) {
    SlotOutcome outcome;
    outcome.path = path;
    outcome.opened = opened;
    outcome.openError = opened ? 0 : error;
    outcomes_.push_back(outcome);
}

void SlotOutcomeTracker::DeviceCall(const SoundDeviceCall& call) {
    if (std::strcmp(call.method, "CreateSoundBuffer") == 0) {
        // A buffer asked for before any open has no outcome to belong to.
        if (outcomes_.empty()) return;
        SlotOutcome& outcome = outcomes_.back();
        outcome.bufferAsked = true;
        outcome.createResult = call.result;
        outcome.format = call.args[4] ? FormatFields(call.format) : WaveFormat();
        outcome.bytes = call.args[2];
        if (call.created) {
            // An index is kept, not a reference, since later push_back calls may move the vector's
            // elements.
            bufferSlots_[call.created] = outcomes_.size() - 1;
            outcome.alive = true;
        }
        return;
    }
    auto slot = bufferSlots_.find(call.object);
    if (call.object == 0 || slot == bufferSlots_.end()) return;
    SlotOutcome& outcome = outcomes_[slot->second];
    // Only a successful Unlock counts as filled, and only a Release that reports 0 marks the
    // buffer as let go.
    if (std::strcmp(call.method, "Unlock") == 0 && call.result == DS_OK) outcome.filled = true;
    if (std::strcmp(call.method, "Release") == 0 && call.result == 0) outcome.alive = false;
}

void SlotOutcomeTracker::Clear() {
    outcomes_.clear();
    bufferSlots_.clear();
}
