#pragma once

class QWidget;

// Scales a start-up popup laid out at fixed places (its size, every child's
// place and size, and its fonts) by the skin's scale factor, before it
// shows. Its background label scales its contents.
void scaleFixedPopup(QWidget* pPopup, double scaleFactor);
