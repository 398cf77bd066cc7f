/*
 * Compares names without regard to case: Lower and Trim normalize text, FoldBlanks and
 * LettersAndDigits reduce a name to forms that hide differences of blanks or punctuation, and
 * IsNearMiss combines those forms with a bounded EditDistance.
 */
#include "text_matching.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace panelcheck {

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string FoldBlanks(const std::string& text) {
    std::string folded;
    bool blank = false;
    // Trimming first keeps blanks off both ends, and inner runs of spaces, tabs or line ends
    // become one space, so "Sound  knob" gives "sound knob".
    for (char c : Lower(Trim(text))) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank) folded += ' ';
        blank = false;
        folded += c;
    }
    return folded;
}

std::string LettersAndDigits(const std::string& text) {
    std::string kept;
    for (char c : Lower(text))
        if (std::isalnum(static_cast<unsigned char>(c))) kept += c;
    return kept;
}

int EditDistance(const std::string& a, const std::string& b, int limit) {
    int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows of the optimal string alignment table.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (int j = 0; j <= m; ++j) previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowBest = current[0];
        for (int j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // Swapping two neighbours counts as one edit, so "ab" to "ba" is 1 rather than the 2
            // of two replacements.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
            rowBest = std::min(rowBest, best);
        }
        // Once every cell of a row is over the limit, the count stops and limit + 1 is returned.
        if (rowBest > limit) return limit + 1;
        before.swap(previous);
        previous.swap(current);
    }
    return std::min(previous[m], limit + 1);
}

bool IsNearMiss(const std::string& written, const std::string& name) {
    std::string a = Lower(Trim(written)), b = Lower(Trim(name));
    if (a == b) return false;  // the same name to the host
    // The emptiness test keeps two names made only of punctuation from counting as a near miss.
    if (LettersAndDigits(a) == LettersAndDigits(b) && !LettersAndDigits(a).empty()) return true;
    // One slip in a short name, two in a longer one; a short name of an
    // author's own that shares a word with ours stays well outside this.
    int limit = b.size() < 8 ? 1 : 2;
    // The limit follows the known name's length: "knob" allows 1 edit, so "knbo" is a near miss,
    // while a name of 8 or more characters allows 2.
    return EditDistance(a, b, limit) <= limit;
}

}  // namespace panelcheck
