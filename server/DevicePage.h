#pragma once
#include <string>

namespace vcs {

// The page a person opens in a browser to finish a device login. `notice` is
// shown above the forms (plain text; escaped here), `failed` colours it.
std::string devicePage(const std::string& userCode, const std::string& notice, bool failed);
std::string escapeHtml(const std::string& text);

}  // namespace vcs
