// Group box frames drawn as the Fusion style draws them, without the image
// plugin lookup that Fusion's own drawing starts.
#pragma once

class QWidget;

namespace brenlow {

// When the application's style is Fusion, gives every group box inside window
// a style that is Fusion in all but one respect: the frame image is read once,
// as PNG by name. Fusion reads it by file name alone, and Qt then loads every
// image format plugin installed (SVG and its library among them) to ask
// whether it reads PNG, at the first paint of the first group box: more work
// than drawing the window, for the same pixels. Under any other style the
// group boxes are left as they are. Call after the group boxes are made.
void useDirectGroupBoxFrames(QWidget* window);

} // namespace brenlow
