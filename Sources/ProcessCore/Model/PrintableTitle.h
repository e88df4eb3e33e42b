#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The title with each control character (C0 with tab and line breaks, DEL, C1) made one space, so that
// a command line that spans lines shows on one. Everything else stays as it is.
std::string printableTitle(std::string_view title);

} // namespace ruvo
