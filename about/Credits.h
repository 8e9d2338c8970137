#pragma once
#include <string>
#include <vector>

/// The credits the About window scrolls: 60 lines in the credits markup, index 0 first.
/// Lines 0 to 12 are empty, so the credits enter the panel from below.
const std::vector<std::string>& CreditsLines();
