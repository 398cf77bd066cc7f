// Comparing names as the host does (without regard to case) and finding the
// near misses an author types.
#pragma once

#include <string>

namespace panelcheck {

std::string Lower(const std::string& text);
std::string Trim(const std::string& text);
// Lower case, blanks trimmed and runs of blanks made one.
std::string FoldBlanks(const std::string& text);
// Lower case with every blank and punctuation mark left out: "Sound  knob",
// "sound_knob" and "SoundKnob" all give "soundknob".
std::string LettersAndDigits(const std::string& text);
// Edits (insert, delete, replace, swap of neighbours) from one text to the
// other, counting no further than `limit` + 1.
int EditDistance(const std::string& a, const std::string& b, int limit);
// A small edit distance for the names' length, or the same letters and
// digits with other blanks or punctuation. Names that differ only in case
// are the same name, not a near miss; how the host treats blanks inside a
// name is not documented, so a doubled blank is a near miss too.
bool IsNearMiss(const std::string& written, const std::string& name);

}  // namespace panelcheck
