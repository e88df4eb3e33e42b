#pragma once

class QWidget;

namespace ruvo {

// The one rule for a window whose corners are rounded: its background is translucent only where a
// compositor blends it; elsewhere the transparent pixels would show black.
namespace Translucency {

// Asks for a translucent background on a window not yet shown, where a compositor runs; whether it did.
bool request(QWidget& window);

} // namespace Translucency

} // namespace ruvo
